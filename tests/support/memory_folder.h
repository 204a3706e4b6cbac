#pragma once
// Temporary folders for tests that write and flush tables thousands of
// times: in memory (/dev/shm) where the system has it, where flushing costs
// nothing; in the usual temporary folder elsewhere.
#include <QDir>
#include <QFileInfo>
#include <QString>

namespace kelro::testsupport {

inline QString MemoryFolderTemplate()
{
    const QFileInfo shm("/dev/shm");
    return shm.isDir() && shm.isWritable() ? QStringLiteral("/dev/shm/kelro55-test-XXXXXX")
                                           : QDir::tempPath() + "/kelro55-test-XXXXXX";
}

} // namespace kelro::testsupport
