"""The tally of a test script: each check printed as PASS or FAIL, and
"N passed, M failed" at the end, its exit status 1 when one failed."""

passed = failed = 0


def verdict(what, ok, detail=""):
    global passed, failed
    if ok:
        passed += 1
        print(f"PASS {what}")
    else:
        failed += 1
        print(f"FAIL {what}: {detail}")


def summary():
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0
