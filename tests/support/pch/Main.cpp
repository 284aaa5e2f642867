// Holds the test executables' shared precompiled header; it runs no test of its own.
