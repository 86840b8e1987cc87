"""The Python module karvex on the bundled example library, compiled by the
build's karvex: look-up and header fields, evaluation by name, by position
and on numpy arrays (against karvex-lib eval, which shares the evaluator),
errors, fluid functions, MIN and MAX, damaged libraries, and the README's
example as printed."""

import json
import os
import pathlib
import re
import shutil
import subprocess
import sys
import warnings

import numpy as np
import pytest

import karvex

BUILD = pathlib.Path(os.environ["KARVEX_BUILD_DIR"])
SOURCE = pathlib.Path(os.environ["KARVEX_SOURCE_DIR"])
# The programs the tests run besides Python: without the sanitizers' runtime
# that a sanitized build preloads into the interpreter for the module.
TOOLS_ENV = {k: v for k, v in os.environ.items() if k != "LD_PRELOAD"}


@pytest.fixture(scope="module")
def library_dir(tmp_path_factory):
    work = tmp_path_factory.mktemp("example")
    shutil.copy(SOURCE / "examples" / "KARVEXQN.DAT", work / "KARVEXQN.DAT")
    subprocess.run([str(BUILD / "karvex"), str(work / "KARVEXQN.DAT"), "karvexqn.rpn", "karvexqn.ctx"], check=True,
                   env=TOOLS_ENV)
    assert (work / "KARVEXQN.RPN").exists()
    return work


@pytest.fixture(scope="module")
def lib(library_dir):
    return karvex.Library(library_dir / "KARVEXQN.RPN")


def tool_eval(library_dir, equation, **values):
    """karvex-lib eval's value, or None when it finds none."""
    out = subprocess.run([str(BUILD / "karvex-lib"), "--library", str(library_dir / "KARVEXQN.RPN"), "eval",
                          equation, *[f"{k}={v!r}" for k, v in values.items()], "--json"],
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=TOOLS_ENV)
    return json.loads(out.stdout)["value"] if out.returncode == 0 else None


def test_header_fields_and_lists(lib):
    d1000 = lib["D1000"]
    assert (d1000.id, d1000.equation_class, d1000.number) == ("D1000", "D", 1000)
    assert (d1000.name, d1000.unit, d1000.minimum, d1000.maximum) == ("PUMP HEAD FROM PRESSURE", "I-P", 1.0, 5000.0)
    assert d1000.symbols == ("PRES", "SPGR") and d1000.inputs == ("PRES", "SPGR")
    assert d1000.constants == (karvex.Constant("2.31", 2.31, 31),)
    assert d1000.codes == (81, 31, 22, 82, 23)
    # A text maximum, no limit at all, a fluid prefix, lower-case look-up.
    assert lib["L1001"].maximum == "SCH40" and lib["L1001"].minimum is None
    assert (lib["D1002"].minimum, lib["D1002"].maximum) == (None, None)
    assert lib["L1002"].has_fluid_prefix and not d1000.has_fluid_prefix
    assert lib["l1002"].id == "L1002"
    assert lib.highest_d == 1025 and lib.highest_l == 1012


def test_length_iteration_and_membership(lib, library_dir):
    listed = json.loads(subprocess.run([str(BUILD / "karvex-lib"), "--library", str(library_dir / "KARVEXQN.RPN"),
                                        "list", "--json"], stdout=subprocess.PIPE, check=True, env=TOOLS_ENV).stdout)
    expected = [e["equation"] for e in listed["equations"]]
    assert len(lib) == len(expected) == 37
    assert [eq.id for eq in lib] == expected
    assert "D1000" in lib and "D1019" not in lib and "Q1" not in lib


@pytest.mark.parametrize("equation,values", [
    ("D1000", {"PRES": 100, "SPGR": 0.8}),
    ("D1011", {"DUTY": 1e6, "CAPREF": 50, "DTMP": 60, "DTMP2": 20}),
    ("D1017", {"FLOWRATE": 30, "TMP": 520, "PRES2": 120, "PRES": 15, "RAT": 0.7}),
    ("D1024", {"VISCOS": 3.5, "TMP": 80, "SPGR": 1.1}),
    ("D1025", {"AREAW": 2, "LENGTH": 6, "DIA1": 1.5, "HGT1": 0.4, "DIA2": 1.5, "HGT2": 0.6}),
    ("L1010", {"LENGTH": 3, "DIA": 4, "WTH": 1, "TMP": 350, "TMP2": 70}),
])
def test_evaluation_matches_karvex_lib(lib, library_dir, equation, values):
    eq = lib[equation]
    value = eq(**values)
    assert value == tool_eval(library_dir, equation, **values)        # the same to the last bit
    assert eq(*[values[name] for name in eq.inputs]) == value          # by position
    assert eq(**{k.lower(): v for k, v in values.items()}) == value    # names in either case


def test_value_errors(lib):
    d1000 = lib["D1000"]
    cases = [
        (lambda: d1000(PRES=1), karvex.Status.MISSING_VALUE),
        (lambda: d1000(PRES=1, SPGR=1, HEAD=2), karvex.Status.UNKNOWN_NAME),
        (lambda: d1000(1, 2, 3), karvex.Status.VALUE_COUNT),
        (lambda: d1000(1, PRES=2, SPGR=1), karvex.Status.ARGUMENT),
        (lambda: d1000(PRES=float("inf"), SPGR=1), karvex.Status.BAD_VALUE),
        (lambda: lib["D1019"], karvex.Status.NOT_USED),
        (lambda: lib["D999"], karvex.Status.NOT_FOUND),
        (lambda: karvex.Library("/nonexistent/KARVEXQN.RPN"), karvex.Status.FILE),
    ]
    for call, status in cases:
        with pytest.raises(karvex.Error) as caught:
            call()
        assert caught.value.status == status, (status, str(caught.value))
        assert isinstance(caught.value, ValueError) and str(caught.value)
    # Values that are not numbers, as Python's arithmetic treats them; numpy's scalars are numbers.
    for bad in ("1.5", None, np.array(["a"])):
        with pytest.raises(TypeError):
            d1000(PRES=bad, SPGR=1)
    assert d1000(PRES=np.float32(100), SPGR=np.int64(1)) == 231.0


@pytest.mark.parametrize("equation,values,status,position,code", [
    ("D1012", {"DUTY": 1e6, "DTMP2": 0}, karvex.Status.DIVISION_BY_ZERO, 5, 23),
    ("D1011", {"DUTY": 1e6, "CAPREF": 50, "DTMP": 0, "DTMP2": 20}, karvex.Status.LOG_DOMAIN, 10, 12),
    ("D1006", {"VOLUME": -1, "HEIGHT": 1}, karvex.Status.SQRT_DOMAIN, 6, 11),
    ("D1005", {"DIAMETER": 1e200, "HEIGHT": 1e200}, karvex.Status.NOT_FINITE, 4, 21),
])
def test_arithmetic_errors_carry_the_place(lib, equation, values, status, position, code):
    with pytest.raises(karvex.Error) as caught:
        lib[equation](**values)
    e = caught.value
    assert (e.status, e.rpn_position, e.code, e.index) == (status, position, code, None)
    assert f"RPN position {position}" in str(e) and e.status_text


def test_fluid_function(library_dir):
    lib = karvex.Library(library_dir / "KARVEXQN.RPN")
    with pytest.raises(karvex.Error) as caught:
        lib["D1013"](DUTY=970.3)
    assert caught.value.status == karvex.Status.FLUID_PREFIX and "STM" in str(caught.value)

    calls = []

    def fluid(name, code, value):
        calls.append((name, code, value))
        return value * 2

    lib.fluid = fluid
    assert lib["D1013"](DUTY=970.3) == 2.0
    assert calls == [("STM", 3, 1.0)]
    # Over an array, the function sees every element.
    assert list(lib["D1013"](DUTY=np.array([970.3, 1940.6]))) == [2.0, 4.0]

    def refuses(name, code, value):
        raise KeyError(name)

    lib.fluid = refuses
    with pytest.raises(KeyError):
        lib["D1013"](DUTY=1)
    assert karvex.Library(library_dir / "KARVEXQN.RPN", fluid=lambda n, c, v: -v)["D1013"](DUTY=970.3) == -1.0


def test_arrays_evaluate_element_by_element(lib):
    d1011 = lib["D1011"]
    dtmp = np.linspace(30, 90, 7)
    duty = np.array([[1e6], [2e6]])
    values = d1011(DUTY=duty, CAPREF=50, DTMP=dtmp, DTMP2=20)
    assert values.shape == (2, 7) and values.dtype == np.float64
    for i in range(2):
        for j in range(7):
            assert values[i, j] == d1011(DUTY=float(duty[i, 0]), CAPREF=50, DTMP=float(dtmp[j]), DTMP2=20)
    assert list(lib["D1000"](PRES=[200, 100], SPGR=(0.8, 0.8))) == [577.5, 288.75]

    # DTMP equal to DTMP2: ALOG(1) = 0 and a division by zero at that element.
    points = np.array([10.0, 20.0, 40.0])
    with pytest.raises(karvex.Error) as caught:
        d1011(DUTY=1e6, CAPREF=50, DTMP=points, DTMP2=20)
    assert caught.value.index == (1,) and caught.value.status == karvex.Status.DIVISION_BY_ZERO
    result = d1011.evaluate(DUTY=1e6, CAPREF=50, DTMP=points, DTMP2=20)
    assert np.isnan(result.value[1]) and not np.isnan(result.value[[0, 2]]).any()
    assert list(result.status) == [0, int(karvex.Status.DIVISION_BY_ZERO), 0]
    with pytest.raises(ValueError):
        d1011(DUTY=[1, 2], CAPREF=50, DTMP=[1, 2, 3], DTMP2=20)   # shapes that do not broadcast


def test_values_outside_min_or_max(lib):
    d1000 = lib["D1000"]     # MIN=1 MAX=5000
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        assert d1000(PRES=100, SPGR=0.8) == 288.75
    with pytest.warns(karvex.RangeWarning, match="MAX=5000"):
        assert d1000(PRES=10000, SPGR=1) == 23100.0
    assert d1000.evaluate(PRES=10000, SPGR=1) == (23100.0, 1, karvex.Status.OK)
    assert d1000.evaluate(PRES=0.1, SPGR=1).range == -1
    assert list(d1000.evaluate(PRES=[0.1, 100, 10000], SPGR=1).range) == [-1, 0, 1]


def test_from_bytes_and_damage(library_dir):
    data = (library_dir / "KARVEXQN.RPN").read_bytes()
    directory = (library_dir / "KARVEXQN.CTX").read_bytes()
    lib = karvex.Library.from_bytes(data, directory)
    assert lib["D1000"](PRES=100, SPGR=0.8) == 288.75 and len(lib) == 37
    assert len(karvex.Library.from_bytes(data)) == 37
    record = 83 * 2                                # the header record of D1001 starts here
    damaged = data[:record + 43] + b"x" + data[record + 44:]
    with pytest.raises(karvex.Error) as caught:
        karvex.Library.from_bytes(damaged)
    assert caught.value.status == karvex.Status.DAMAGED and caught.value.record == 3
    with pytest.raises(karvex.Error) as caught:
        karvex.Library.from_bytes(data, directory[:-83])
    assert caught.value.status == karvex.Status.DIRECTORY


def test_every_public_name_has_a_docstring():
    for owner in (karvex, karvex.Library, karvex.Equation):
        for name in dir(owner):
            if name.startswith("_") and name not in ("__call__", "__init__"):
                continue
            doc = getattr(getattr(owner, name), "__doc__", None)
            assert doc and doc.strip(), f"{owner.__name__}.{name} has no docstring"


def test_installed_module_imports_from_the_prefix(tmp_path, library_dir):
    subprocess.run(["cmake", "--install", str(BUILD), "--prefix", str(tmp_path)], check=True, stdout=subprocess.DEVNULL,
                   env=TOOLS_ENV)
    site = tmp_path / os.environ["KARVEX_PYTHON_INSTALL_DIR"]
    code = "import karvex; print(karvex.__file__); print(karvex.Library('KARVEXQN.RPN')['D1000'](PRES=100, SPGR=0.8))"
    run = subprocess.run([sys.executable, "-c", code], cwd=library_dir, env={**os.environ, "PYTHONPATH": str(site)},
                         stdout=subprocess.PIPE, text=True, check=True)
    where, value = run.stdout.splitlines()
    assert pathlib.Path(where).parent == site and value == "288.75"


def readme_python_example():
    """The README's Python example and the output printed below it: the
    indented blocks after the line that introduces them."""
    text = (SOURCE / "README.md").read_text()
    section = text[text.index("## From Python"):]
    blocks = re.findall(r"\n\n((?:    .*\n)+)", section)
    code, output = (textwrap_dedent(b) for b in blocks[:2])
    return code, output


def textwrap_dedent(block):
    return "".join(line[4:] + "\n" for line in block.rstrip("\n").split("\n"))


def test_readme_example_runs_as_printed(library_dir):
    code, output = readme_python_example()
    assert "import karvex" in code
    run = subprocess.run([sys.executable, "-c", code], cwd=library_dir, stdout=subprocess.PIPE, text=True, check=True)
    assert run.stdout == output
