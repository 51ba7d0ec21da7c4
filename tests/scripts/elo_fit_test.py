#!/usr/bin/env python3
"""scripts/elo_fit.py: ratings from a ladder of matches tied to an anchor,
where matches disagree, their error bars, and the pairing lines it reads."""
import math
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
import elo_fit  # noqa: E402
from elo_fit import Match  # noqa: E402


class EloFitTest(unittest.TestCase):
    def test_a_chain_of_matches_sums_its_differences_and_their_variances(self):
        matches = [Match("low", "mid", -200, 100), Match("mid", "anchor", -100, 50)]
        ratings, chi_square, freedom = elo_fit.fit(matches, {"anchor": 2000})
        self.assertAlmostEqual(ratings["mid"][0], 1900)
        self.assertAlmostEqual(ratings["low"][0], 1700)
        self.assertAlmostEqual(ratings["mid"][1], 50)
        self.assertAlmostEqual(ratings["low"][1], math.hypot(100, 50))
        self.assertAlmostEqual(chi_square, 0)
        self.assertEqual(freedom, 0)

    def test_disagreeing_matches_meet_at_their_variance_weighted_mean(self):
        # A direct match says 1900 +- 50, a ladder through "other" says
        # 1800 +- 100 (two steps of 50 * sqrt 2 each): weights 4 to 1.
        step = 50 * math.sqrt(2)
        matches = [Match("level", "anchor", -100, 50),
                   Match("level", "other", -100, step), Match("other", "anchor", -100, step)]
        ratings, chi_square, freedom = elo_fit.fit(matches, {"anchor": 2000})
        self.assertAlmostEqual(ratings["level"][0], (4 * 1900 + 1800) / 5)
        self.assertAlmostEqual(ratings["level"][1], 50 / math.sqrt(1.25))
        self.assertEqual(freedom, 1)
        self.assertAlmostEqual(chi_square, (100 * elo_fit.Z95) ** 2 / (50 ** 2 + 100 ** 2))

    def test_players_tied_to_no_anchor_and_bad_error_bars_are_refused(self):
        with self.assertRaises(ValueError):
            elo_fit.fit([Match("a", "b", 10, 40), Match("c", "anchor", 0, 40)], {"anchor": 2000})
        with self.assertRaises(ValueError):
            Match("a", "b", 10, 0)

    def test_reads_the_pairing_lines_and_skips_the_rest(self):
        lines = [
            "calibrate-strength: 6 pairings of 120 games at 0:10 + 0.1 s, 2 at once",
            "  Vorn-1000 against Vorn-1175: 120   24.5 ( 20.4 %)      -236 +-   75",
            "  Vorn-2400 against fairymax: 60   48.5 ( 80.8 %)      +250 +-   89",
            "  Vorn-2400 against Vorn: 60      0 (  0.0 %)       -        ",
            " 1000  Vorn-1175      120   24.5 ( 20.4 %)      -236 +-   75",
        ]
        matches = elo_fit.read_pairings(lines)
        self.assertEqual([(m.first, m.second, m.elo, m.margin) for m in matches],
                         [("Vorn-1000", "Vorn-1175", -236, 75),
                          ("Vorn-2400", "fairymax", 250, 89)])


if __name__ == "__main__":
    unittest.main()
