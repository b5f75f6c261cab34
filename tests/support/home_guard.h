// Points HOME at a test's own folder (or unsets it), and sets or unsets
// HOMEDRIVE and HOMEPATH, and puts all three back afterwards.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

#include "tests/fixtures/temp_dir.h"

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

    void set(const std::string &home) { fixtures::set_env("HOME", home); }
    void unset() { fixtures::unset_env("HOME"); }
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
            fixtures::set_env(name, *value);
        else
            fixtures::unset_env(name);
    }

    static constexpr const char *names_[3] = {"HOME", "HOMEDRIVE", "HOMEPATH"};
    std::optional<std::string> old_[3];
};

}  // namespace support_tests
