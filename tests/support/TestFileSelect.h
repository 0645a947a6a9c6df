// One test program holds every test file of a library folder; CTest runs it once per file with
// "--orv-test-file=<name>_test.cpp", and only the tests written in that file run.
#pragma once

namespace orvtest {
// Takes the "--orv-test-file=" argument out of argv (call after InitGoogleTest) and narrows the
// test filter to the tests of that file, keeping any filter given as well. Returns the file name
// chosen (empty when none) through fileName; false when the argument names a file that holds no
// test of this program, so that a wrong name fails instead of passing with nothing run.
bool selectTestFile(int &argc, char **argv, const char *&fileName);
} // namespace orvtest
