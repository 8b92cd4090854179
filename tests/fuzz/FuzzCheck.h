#pragma once
// Shared by the fuzz targets: a check that stops the run with a message (the fuzzer keeps the
// input that broke it), and a private scratch folder for readers that want a file.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(cond)                                                                    \
    do {                                                                                    \
        if (!(cond)) {                                                                      \
            std::fprintf(stderr, "%s:%d: fuzz check failed: %s\n", __FILE__, __LINE__, #cond); \
            std::abort();                                                                   \
        }                                                                                   \
    } while (0)

// A folder of this process, removed when the process ends normally.
QString FuzzScratchDir();
// Writes bytes to a file of that name in the scratch folder (replacing it); answers its path.
QString FuzzWriteFile(const QString& name, const QByteArray& bytes);
// Empties a folder of the scratch folder (creating it); answers its path.
QString FuzzFreshDir(const QString& name);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
