// An environment variable set for the life of the object.
#pragma once

#include <cstdlib>
#include <string>

namespace studio::test {

class Environment {
public:
    // The name is kept as a bare pointer, so its text must outlive the object.
    Environment(const char* name, const std::string& value) : m_name(name)
    {
        // Copied before setenv, which may invalidate the pointer getenv returned.
        if (const char* previous = std::getenv(name)) {
            m_previous = previous;
            m_had = true;
        }
        setenv(name, value.c_str(), 1);
    }
    ~Environment()
    {
        // A variable that was unset before is removed again, not left behind empty.
        if (m_had) {
            setenv(m_name, m_previous.c_str(), 1);
        } else {
            unsetenv(m_name);
        }
    }
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

private:
    const char* m_name;
    std::string m_previous;
    bool m_had = false;
};

}  // namespace studio::test
