// Work buffers of the signal filters: obtained without throwing, so that a
// filter can report a refusal and leave its channels as they are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

namespace sq_signal {

using FloatBuffer = std::unique_ptr<float[]>;

// A zero-filled buffer of `count` floats, or null when it cannot be had
// (a negative count included).
inline FloatBuffer make_buffer(std::int64_t count)
{
    if (count < 0 || static_cast<std::uint64_t>(count) > SIZE_MAX / sizeof(float))
        return nullptr;
    return FloatBuffer(new (std::nothrow) float[static_cast<std::size_t>(count)]());
}

}  // namespace sq_signal
