"""The rank statistics of a table of cases, as SciPy computes them: for
each case its two sets, scipy.stats.mannwhitneyu's U and two-sided
p-value (its default method, and which method that chose), and the 95 %
interval of the shift d of the second set against the first, found by
inverting that same test: the shifts for which mannwhitneyu(a + d, b) has
a p-value above 0.05. Printed as one JSON document.

Every value is a whole number, so that a + d and the differences b - a
are exact in floating point."""

import json
import sys

import numpy as np
from scipy import stats

ALPHA = 0.05


def accepted(a, b, d):
    return stats.mannwhitneyu(a + d, b).pvalue > ALPHA


def method_of(a, b):
    # The method mannwhitneyu's "auto" takes: exact for a small set without ties.
    both = np.concatenate((a, b))
    small = min(len(a), len(b)) <= 8
    return "exact" if small and len(np.unique(both)) == len(both) else "normal"


def interval(a, b):
    """The accepted shifts lie between two differences: test one shift
    between each two neighbouring distinct differences (and one beyond each
    end), where no value of a + d equals one of b, and bisect for the first
    and the last accepted one from the middle one. The interval is the
    closed one between the differences around them."""
    diffs = np.unique(np.subtract.outer(b, a).ravel())
    points = np.concatenate(([diffs[0] - 1], (diffs[:-1] + diffs[1:]) / 2, [diffs[-1] + 1]))
    middle = int(np.searchsorted(points, np.median(np.subtract.outer(b, a))))
    middle = min(max(middle, 0), len(points) - 1)
    if not accepted(a, b, points[middle]) and middle > 0 and accepted(a, b, points[middle - 1]):
        middle -= 1
    if not accepted(a, b, points[middle]):
        # No shift between differences is accepted (the values take a few
        # levels): the interval closes on the difference at the middle.
        d = float(diffs[max(middle - 1, 0)])
        return d, d, method_of(a + points[middle], b)
    low, high = 0, middle  # the first accepted point is in [low, high]
    while low < high:
        mid = (low + high) // 2
        if accepted(a, b, points[mid]):
            high = mid
        else:
            low = mid + 1
    first = low
    low, high = middle, len(points) - 1  # the last accepted point is in [low, high]
    while low < high:
        mid = (low + high + 1) // 2
        if accepted(a, b, points[mid]):
            low = mid
        else:
            high = mid - 1
    last = low
    # Point i lies between diffs[i - 1] and diffs[i].
    lower = None if first == 0 else float(diffs[first - 1])
    upper = None if last == len(points) - 1 else float(diffs[last])
    return lower, upper, method_of(a + points[middle], b)


def case(name, a, b):
    a = np.asarray(a, dtype=float)
    b = np.asarray(b, dtype=float)
    result = stats.mannwhitneyu(a, b)
    low, high, interval_method = interval(a, b)
    return {
        "name": name,
        "a": a.tolist(),
        "b": b.tolist(),
        "u": float(result.statistic),
        "p": float(result.pvalue),
        "method": method_of(a, b),
        "low": low,
        "high": high,
        "interval_method": interval_method,
    }


def main():
    rng = np.random.default_rng(20261230)

    def distinct(n, low, high):
        return rng.choice(np.arange(low, high), size=n, replace=False)

    def times(n, median, spread):  # times of runs, whole microseconds
        return np.round(median * np.exp(rng.normal(0, spread, n)))

    cases = [
        case("fully separated, 5 and 5", [1, 2, 3, 4, 5], [6, 7, 8, 9, 10]),
        case("fully separated the other way, 5 and 6", [20, 21, 22, 23, 24], [1, 2, 3, 4, 5, 6]),
        case("equal sets of 5", [10, 12, 13, 15, 18], [10, 12, 13, 15, 18]),
        case("every value equal, 6 and 7", [7] * 6, [7] * 7),
        case("no ties, 6 and 8", distinct(6, 0, 1000), distinct(8, 0, 1000)),
        case("ties across the sets only, 5 and 5", [1, 2, 3, 4, 5], [3, 4, 5, 6, 7]),
        case("no ties, 8 and 40", distinct(8, 0, 10000), distinct(40, 0, 10000) + 900),
        case("no ties, 9 and 9", distinct(9, 0, 1000), distinct(9, 0, 1000)),
        case("ties, 7 and 7", rng.integers(1, 6, 7), rng.integers(1, 6, 7)),
        case("heavy ties, 20 and 25", rng.integers(1, 4, 20), rng.integers(1, 4, 25)),
        case("shifted, ties, 50 and 60", np.round(rng.normal(100, 10, 50)), np.round(rng.normal(105, 10, 60))),
        case("fully separated, 30 and 30", distinct(30, 0, 100), distinct(30, 200, 300)),
        case("run times, 15 and 15", times(15, 4000, 0.2), times(15, 4400, 0.2)),
        case("run times, 60 and 60", times(60, 1650, 0.3), times(60, 1650, 0.3)),
        case("fully separated, 5 and 200", distinct(5, 0, 100), distinct(200, 1000, 5000)),
        case("no ties, 200 and 200", distinct(200, 0, 100000), distinct(200, 0, 100000) + 3000),
        case("ties, 200 and 150", rng.integers(0, 60, 200), rng.integers(5, 65, 150)),
    ]
    json.dump({"scipy": __import__("scipy").__version__, "cases": cases}, sys.stdout)


if __name__ == "__main__":
    main()
