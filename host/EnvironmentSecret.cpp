#include "host/EnvironmentSecret.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

extern char **environ;

bool takeEnvironmentSecret(const char *name, QString *value)
{
    const size_t length = std::strlen(name);
    std::vector<char *> texts;
    for (char **entry = environ; entry && *entry; ++entry) {
        if (std::strncmp(*entry, name, length) == 0 && (*entry)[length] == '=')
            texts.push_back(*entry);
    }
    if (texts.empty())
        return false;
    *value = QString::fromLocal8Bit(texts.front() + length + 1);
    // unsetenv only drops the pointers; the texts stay where they are (the
    // process's initial block, or memory the C library never frees).
    ::unsetenv(name);
    for (char *text : texts)
        std::memset(text, 0, std::strlen(text));
    return true;
}
