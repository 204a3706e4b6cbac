#pragma once
// Temporary folders for tests that write and flush tables thousands of
// times. They go where TMPDIR names: test_main points it at memory
// (/dev/shm), where flushing costs nothing, unless the one who runs the
// tests named another place.
#include <QDir>
#include <QString>

namespace kelro::testsupport {

inline QString MemoryFolderTemplate() { return QDir::tempPath() + "/kelro55-test-XXXXXX"; }

} // namespace kelro::testsupport
