// Points HOME at a test's own folder (or unsets it) and puts it back afterwards.
#pragma once

#include <cstdlib>
#include <string>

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
            setenv("HOME", old_.c_str(), 1);
        else
            unsetenv("HOME");
    }
    HomeGuard(const HomeGuard &) = delete;
    HomeGuard &operator=(const HomeGuard &) = delete;

    void set(const std::string &home) { setenv("HOME", home.c_str(), 1); }
    void unset() { unsetenv("HOME"); }

private:
    bool had_ = false;
    std::string old_;
};

} // namespace support_tests
