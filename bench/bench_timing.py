"""Timing shared by the Python benchmarks of this folder."""

import time


def fastest(call, repeats):
    """The shortest wall time of `repeats` calls, in seconds, and the last
    result."""
    best, result = float("inf"), None
    for _ in range(repeats):
        began = time.perf_counter()
        result = call()
        best = min(best, time.perf_counter() - began)
    return best, result
