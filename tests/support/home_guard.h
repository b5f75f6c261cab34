// Points HOME at a test's own folder (or unsets it) and puts it back afterwards.
#pragma once

#include <cstdlib>
#include <string>

#include "tests/fixtures/temp_dir.h"

namespace support_tests {

class HomeGuard {
public:
    HomeGuard()
    {
        const char *old = std::getenv("HOME");
        had_ = old != nullptr;
        if (had_)
            old_ = old;
    }
    ~HomeGuard()
    {
        if (had_)
            fixtures::set_env("HOME", old_);
        else
            fixtures::unset_env("HOME");
    }
    HomeGuard(const HomeGuard &) = delete;
    HomeGuard &operator=(const HomeGuard &) = delete;

    void set(const std::string &home) { fixtures::set_env("HOME", home); }
    void unset() { fixtures::unset_env("HOME"); }

private:
    bool had_ = false;
    std::string old_;
};

} // namespace support_tests
