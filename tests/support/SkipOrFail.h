#pragma once

// A case that cannot run on this machine: skipped on a developer's machine,
// failed in CI (the environment variable CI is "true"), where the scripts
// install everything it needs and a skip would hide that it never ran.
//
//   VELTA_SKIP_OR_FAIL_IN_CI("needs " << tool);

#include <gtest/gtest.h>

#include <QString>
#include <QtGlobal>

inline bool veltaRunsInCi()
{
    return qEnvironmentVariable("CI") == QLatin1String("true");
}

#define VELTA_SKIP_OR_FAIL_IN_CI(message)                                   \
    do {                                                                    \
        if (veltaRunsInCi())                                                \
            GTEST_FAIL() << "cannot run here, and CI must run it: " << message; \
        else                                                                \
            GTEST_SKIP() << message;                                        \
    } while (0)
