"""Timing shared by the Python benchmarks of this folder."""

import time


def fastest(call, repeats, before=None):
    """The shortest wall time of `repeats` calls, in seconds, and the last
    result; `before` (untimed) is called before each."""
    best, result = float("inf"), None
    for _ in range(repeats):
        if before is not None:
            before()
        began = time.perf_counter()
        result = call()
        best = min(best, time.perf_counter() - began)
    return best, result
