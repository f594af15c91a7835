#!/usr/bin/env python3
"""The CTest tests made from a test program's listing (cmake/VexSuiteTests.cmake) report each
GoogleTest test as it ended, though the tests of a suite share one process
(tests/support/suite_run.sh): passed, failed, skipped, a test that ended the suite's process
(run again alone), a test after it, parameterised tests whose names hold "/", and a test whose
suite's run never happened.

    suites_test.py <cmake> <ctest> <probe program> <VexSuiteTests.cmake> <suite_run.sh> <work folder>
"""
import os
import re
import shutil
import subprocess
import sys

cmake, ctest, probe, script, runner, work = sys.argv[1:7]
shutil.rmtree(work, ignore_errors=True)
os.makedirs(work)
subprocess.run([cmake, f"-DEXE={probe}", f"-DOUT={work}/probe_tests.cmake", f"-DWORKDIR={work}",
                f"-DRUNNER={runner}", f"-DRESULTS={work}/suites", "-P", script], check=True)
with open(os.path.join(work, "CTestTestfile.cmake"), "w") as f:
    f.write("include(probe_tests.cmake)\n")


def run_ctest(*args):
    out = subprocess.run([ctest, "--test-dir", work, "-j4", "--output-on-failure", *args],
                         capture_output=True, text=True).stdout
    results = {}
    for m in re.finditer(r"Test +#\d+: (\S+) \.*\s*(\*\*\*)?(\w+)", out):
        results[m.group(1)] = m.group(3)
    return results, out


failures = []


def expect(results, name, status):
    if results.get(name) != status:
        failures.append(f"{name}: {results.get(name)}, expected {status}")


results, out = run_ctest()
expected = {
    "probe_Mixed": "Passed",
    "probe_Mixed.Passes": "Passed",
    "probe_Mixed.Fails": "Failed",
    "probe_Mixed.IsSkipped": "Skipped",
    "probe_Mixed.CrashesInTheSuitesProcess": "Failed",
    "probe_Mixed.PassesAfterTheCrash": "Passed",
    "Values/probe_Param": "Passed",
    "Values/probe_Param.EvenPasses/0": "Passed",
    "Values/probe_Param.EvenPasses/1": "Failed",
}
for name, status in expected.items():
    expect(results, name, status)
if set(results) != set(expected):
    failures.append(f"tests listed: {sorted(results)}")
# A failed test prints its own output; the crashed one its run in the suite's process and alone.
if "planted failure" not in out:
    failures.append("the failed test's output is not printed")
crashed = os.path.join(work, "suites", os.path.basename(probe), "probe_Mixed",
                       "probe_Mixed.CrashesInTheSuitesProcess.txt")
text = open(crashed).read() if os.path.exists(crashed) else ""
if "--- in the suite's process:" not in text or "--- alone:" not in text:
    failures.append("the crashed test's text lacks its two runs:\n" + text)
if "it passed alone" not in text:
    failures.append("the crashed test's text does not say that it passed alone:\n" + text)

# Without its suite's run a test has no result: it fails and says why.
shutil.rmtree(os.path.join(work, "suites"), ignore_errors=True)
os.makedirs(os.path.join(work, "suites", os.path.basename(probe), "probe_Mixed"))
with open(os.path.join(work, "suites", os.path.basename(probe), "probe_Mixed", "probe_Mixed.Passes.txt"), "w") as f:
    f.write("probe_Mixed.Passes: no result; its suite's run (the test named after the suite) did not finish\n")
results, out = run_ctest("-FS", ".*", "-R", r"^probe_Mixed\.(Passes|PassesAfterTheCrash)$")
expect(results, "probe_Mixed.Passes", "Failed")
expect(results, "probe_Mixed.PassesAfterTheCrash", "Failed")
if "no result" not in out:
    failures.append("a test without a result does not say so")

if failures:
    print("\n".join(failures))
    print(out)
    sys.exit(1)
print("every test reported as it ended")
