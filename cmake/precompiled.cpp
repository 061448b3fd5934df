// The one source of the targets that make the precompiled Qt headers
// (cmake/QtTargets.cmake): they compile the header, nothing else.
