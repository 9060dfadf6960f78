// Puts the process into a German locale (decimal comma) for a test, so that the test
// shows a number routine ignores it. Uses an installed locale, or compiles one with
// localedef into the build tree (LOCPATH); skips the test when neither works.
#pragma once

#include <gtest/gtest.h>
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

class GermanLocale {
public:
    GermanLocale()
    {
        static const char* const kNames[] = {"de_DE.UTF-8", "de_DE.utf8", "de_DE"};
        for (const char* name : kNames)
            if (setlocale(LC_ALL, name)) {
                active_ = true;
                return;
            }
        std::string dir = CompiledLocaleDir();
        if (dir.empty()) return;
        setenv("LOCPATH", dir.c_str(), 1);
        active_ = setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    }
    ~GermanLocale()
    {
        setlocale(LC_ALL, "C");
        unsetenv("LOCPATH");
    }
    GermanLocale(const GermanLocale&) = delete;
    GermanLocale& operator=(const GermanLocale&) = delete;

    bool active() const { return active_; }

private:
    // Built once per build tree; parallel test programs each build into a private
    // directory and the first rename wins.
    static std::string CompiledLocaleDir()
    {
        const char* bin = getenv("ZV_BINARY_DIR");
        std::string base = std::string(bin ? bin : "/tmp") + "/test-locales";
        std::string final = base + "/de";
        struct stat st;
        if (stat((final + "/de_DE.UTF-8").c_str(), &st) == 0) return final;
        mkdir(base.c_str(), 0755);
        std::string tmpl = base + "/build-XXXXXX";
        if (!mkdtemp(&tmpl[0])) return std::string();
        std::string cmd = "localedef -i de_DE -f UTF-8 '" + tmpl + "/de_DE.UTF-8' >/dev/null 2>&1";
        if (system(cmd.c_str()) != 0) return std::string();
        if (rename(tmpl.c_str(), final.c_str()) != 0) {
            std::string cleanup = "rm -rf '" + tmpl + "'";
            (void)!system(cleanup.c_str());
        }
        return stat((final + "/de_DE.UTF-8").c_str(), &st) == 0 ? final : std::string();
    }

    bool active_ = false;
};

#define ZV_REQUIRE_GERMAN_LOCALE(locale)                                      \
    do {                                                                      \
        if (!(locale).active()) GTEST_SKIP() << "no German locale available"; \
    } while (0)
