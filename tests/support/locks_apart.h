#pragma once
// A program whose locks do not reach the others', as a copy of the program
// that reaches the folder through a second mount of it whose locks do not
// meet those of the first (a FUSE view with default options, as some sync
// and share clients are): its every flock succeeds at once without locking
// anything. Set in a child process (other_process.h); the test program's
// flock is its own, and does what the system's does until this is set.
namespace kelro::testsupport {

void SetLocksApart(bool apart);

} // namespace kelro::testsupport
