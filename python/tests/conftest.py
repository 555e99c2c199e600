"""Options for the package's tests, which run against an installed tavro32.

--cases PATH       the shared case table as JSON (export_cases prints it)
--require-numpy    fail, rather than skip, the numpy tests when numpy is missing
--require-pandas   the same for pandas
"""
import json

import pytest


def pytest_addoption(parser):
    parser.addoption("--cases", help="the case table as JSON, from export_cases")
    parser.addoption("--require-numpy", action="store_true",
                     help="numpy must be importable: its tests may not be skipped")
    parser.addoption("--require-pandas", action="store_true",
                     help="pandas must be importable: its tests may not be skipped")


@pytest.fixture(scope="session")
def np(request):
    """numpy, or the test is skipped (an error with --require-numpy)."""
    if request.config.getoption("--require-numpy"):
        import numpy
        return numpy
    return pytest.importorskip("numpy")


@pytest.fixture(scope="session")
def pd(request):
    """pandas (Debian's, seen by the test venv), or the test is skipped (an error with --require-pandas)."""
    if request.config.getoption("--require-pandas"):
        import pandas
        return pandas
    return pytest.importorskip("pandas", reason="pandas is not installed for this interpreter")


def pytest_generate_tests(metafunc):
    if "case" in metafunc.fixturenames:
        path = metafunc.config.getoption("--cases")
        if not path:
            raise pytest.UsageError("the case table tests need --cases PATH")
        with open(path) as f:
            cases = json.load(f)["cases"]
        if not cases:
            raise pytest.UsageError(f"{path} holds no case")
        metafunc.parametrize("case", cases, ids=[c["name"] for c in cases])
