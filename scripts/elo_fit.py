"""Ratings of players from matches between them, tied to rated anchors.

Each match gives an Elo difference with its 95 % error bar (as
scripts/sprt and scripts/calibrate-strength print them). The ratings are
the weighted least-squares solution of "rating of the first minus rating
of the second = difference" over all matches, each weighted by the inverse
of its variance, with the anchors' ratings fixed: over a chain of matches
this is the sum of the differences, and where matches disagree (a ladder
and a direct match against the anchor) it is their variance-weighted
mean. Each rating's error bar comes from the same normal equations (the
inverse of the information matrix), so that a level far down a ladder
carries the error of every step above it.

No dependency beyond Python and scripts/sprt_math.py (its 95 % quantile):
tests/scripts/elo_fit_test.py checks it.
"""
import math
import re

from sprt_math import Z95

# "  Vorn-1000 against fairymax: 120   24.5 ( 20.4 %)      -236 +-   75", as
# scripts/calibrate-strength prints each pairing as it ends.
PAIRING = re.compile(r"^\s*(\S+) against (\S+): +\d+ +[\d.]+ +\( *[\d.]+ %\) +"
                     r"([+-]?\d+(?:\.\d+)?) \+- +(\d+(?:\.\d+)?)\s*$")


class Match:
    def __init__(self, first, second, elo, margin):
        if margin <= 0:
            raise ValueError(f"{first} against {second}: an error bar must be positive")
        self.first, self.second, self.elo, self.margin = first, second, elo, margin


def read_pairings(lines):
    """The Matches of the pairing lines among `lines`; other lines are skipped."""
    matches = []
    for line in lines:
        found = PAIRING.match(line)
        if found:
            first, second, elo, margin = found.groups()
            matches.append(Match(first, second, float(elo), float(margin)))
    return matches


def solve(matrix, vector):
    """x with matrix x = vector, and the inverse of matrix (Gauss-Jordan)."""
    n = len(matrix)
    rows = [list(map(float, row)) + [float(vector[i])] + [float(i == j) for j in range(n)]
            for i, row in enumerate(matrix)]
    for column in range(n):
        pivot = max(range(column, n), key=lambda r: abs(rows[r][column]))
        if abs(rows[pivot][column]) < 1e-12:
            raise ValueError("some players are tied to no anchor by any chain of matches")
        rows[column], rows[pivot] = rows[pivot], rows[column]
        lead = rows[column][column]
        rows[column] = [value / lead for value in rows[column]]
        for r in range(n):
            if r != column and rows[r][column]:
                factor = rows[r][column]
                rows[r] = [a - factor * b for a, b in zip(rows[r], rows[column])]
    return [row[n] for row in rows], [row[n + 1:] for row in rows]


def fit(matches, anchors):
    """({player: (rating, 95 % error bar)}, chi-square, degrees of freedom) of
    the players of `matches` other than the `anchors` ({name: rating})."""
    players = sorted({name for m in matches for name in (m.first, m.second)} - set(anchors))
    index = {name: i for i, name in enumerate(players)}
    n = len(players)
    information = [[0.0] * n for _ in range(n)]
    weighted = [0.0] * n

    def terms(match):
        """(coefficients of the unknowns, the difference less the anchors' part)."""
        coefficients, value = {}, match.elo
        for name, sign in ((match.first, 1), (match.second, -1)):
            if name in anchors:
                value -= sign * anchors[name]
            else:
                coefficients[index[name]] = coefficients.get(index[name], 0) + sign
        return coefficients, value

    for match in matches:
        weight = (Z95 / match.margin) ** 2
        coefficients, value = terms(match)
        for i, a in coefficients.items():
            weighted[i] += weight * a * value
            for j, b in coefficients.items():
                information[i][j] += weight * a * b
    ratings, covariance = solve(information, weighted)
    chi_square = 0.0
    for match in matches:
        coefficients, value = terms(match)
        residual = sum(a * ratings[i] for i, a in coefficients.items()) - value
        chi_square += (residual * Z95 / match.margin) ** 2
    result = {name: (ratings[i], Z95 * math.sqrt(covariance[i][i])) for name, i in index.items()}
    return result, chi_square, len(matches) - n
