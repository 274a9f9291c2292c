// A locale category set for the life of the object, restored after.
#pragma once

#include <clocale>
#include <string>

namespace studio::test {

class ScopedLocale {
public:
    ScopedLocale(int category, const char* name) : m_category(category), m_saved(std::setlocale(category, nullptr))
    {
        m_active = std::setlocale(category, name) != nullptr;
    }
    ~ScopedLocale() { std::setlocale(m_category, m_saved.c_str()); }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;
    // Whether the locale exists on this machine.
    bool Active() const { return m_active; }

private:
    int m_category;
    std::string m_saved;
    bool m_active = false;
};

// LC_NUMERIC, the category most tests change.
class NumericLocale : public ScopedLocale {
public:
    explicit NumericLocale(const char* name) : ScopedLocale(LC_NUMERIC, name) {}
};

}  // namespace studio::test
