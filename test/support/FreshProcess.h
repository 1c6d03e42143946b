#pragma once

namespace testing_support {

// Some tests check what a process has not done yet at its start (a library it loads only on
// first use). Run alone, as ctest runs each test, they check this process; run with other
// tests, an earlier test may already have done it. Answers true when the current test runs
// with others in this program and was therefore run again in a fresh process of the
// program, filtered to it alone, whose outcome then counts as this test's (failures are
// reported here with what it printed); the caller returns at once. Answers false when the
// test runs alone here and is to go on.
bool ranInAFreshProcess();

}  // namespace testing_support
