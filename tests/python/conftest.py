def pytest_addoption(parser):
    parser.addoption("--quorb-run", help="the quorb-run program, for the tests that compare it")
