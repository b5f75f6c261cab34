// Points HOME at a test's own folder (or unsets it), and sets or unsets
// HOMEDRIVE and HOMEPATH, and puts all three back afterwards.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace support_tests {

class HomeGuard {
public:
    HomeGuard()
    {
        for (int i = 0; i < 3; ++i)
            if (const char *old = std::getenv(names_[i]))
                old_[i] = old;
    }
    ~HomeGuard()
    {
        for (int i = 0; i < 3; ++i)
            set_variable(names_[i], old_[i]);
    }
    HomeGuard(const HomeGuard &) = delete;
    HomeGuard &operator=(const HomeGuard &) = delete;

    void set(const std::string &home) { setenv("HOME", home.c_str(), 1); }
    void unset() { unsetenv("HOME"); }
    // HOMEDRIVE and HOMEPATH, each set to its value or unset for none.
    void set_drive(const std::optional<std::string> &drive, const std::optional<std::string> &path)
    {
        set_variable("HOMEDRIVE", drive);
        set_variable("HOMEPATH", path);
    }

private:
    static void set_variable(const char *name, const std::optional<std::string> &value)
    {
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }

    static constexpr const char *names_[3] = {"HOME", "HOMEDRIVE", "HOMEPATH"};
    std::optional<std::string> old_[3];
};

} // namespace support_tests
