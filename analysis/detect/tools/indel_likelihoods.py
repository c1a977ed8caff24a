#!/usr/bin/env python3
"""Generates analysis/detect/indel_likelihood_data.cpp, the 4080 built-in
log-likelihoods of the heterozygous-indel scoring.

Usage: python3 indel_likelihoods.py OUTPUT.cpp   (prints the fit on stderr)

Layout of the block (fixed by the detector): the het table, 12 quality bins
(5..60) x 15 expected pairs x 17 observed pairs, then the hom table, 12 bins
x 5 expected pairs x the same 17 observed pairs; observed innermost.

Error model of one scored trace position
----------------------------------------
The trace at a position is a mixture of the alleles that the expected pair
names, each with a weight:
  hom "XN"              X with weight 1
  het "XY" (X != Y)     X and Y with weight 1/2 each
  het "XN", "NT"        X (T) alone: both alleles agree there
  "NN"                  consensus unknown: the mixture of the four bases
  het "XB"              one allele has X, the other an inserted base of
                        unknown kind: the mixture of "XN" (1/4) and "XY" for
                        each of the three other bases Y (1/4 each)
What the base caller reports, for a quality bin q:
  - with probability nn the position yields the no-call pair "NN"
    (nn is one constant per table);
  - otherwise the called base c is an allele with probability (1 - err(q))
    times its weight, and any base with probability err(q) times
    (1 - its weight) / 3 (a miscall);
  - given c, each other allele a of the mixture shows as the second peak
    with probability det(c, q) * w_a / (sum of the other weights), where
    det = h(q) when c is an allele (the second allele of a heterozygote)
    and g when c is a miscall (the true base behind it);
  - failing that, noise: no second peak with probability 1 - sigma_c(q),
    else one of the three other bases uniformly.
Quality dependence: err(q) = e0 + 10^(-q/10) (the Phred error plus a floor),
sigma_c(q) = sigma_c + s1 * 10^(-q/20), h(q) = h60 * q / 60.  sigma is
per called base for A and T; C and G take their mean.

The eight parameters are fitted (Nelder-Mead on the sum of the absolute
errors of the natural logs, so that the few fixed values that no symmetric
error model produces do not pull every other value away) to the values the
data must hold: the rows het 60 "AC", het 60 "AB", hom 60 "AN", the first
value (het 5 "AB" "AC") and the last (hom 60 "TN" "TN"). Those fixed values
are then written as they are; every other value is the model's. The fit is
printed on stderr.
"""

import math
import sys

BINS = [5 * (i + 1) for i in range(12)]
HET_CODES = ["AB", "AC", "AG", "AN", "AT", "CB", "CG", "CN", "CT", "GB", "GN", "GT", "NN", "NT", "TB"]
HOM_CODES = ["AN", "CN", "GN", "NN", "TN"]
OBSERVED = ["AC", "AG", "AN", "AT", "CA", "CG", "CN", "CT", "GA", "GC", "GN", "GT", "NN", "TA", "TC", "TG", "TN"]
BASES = "ACGT"

GIVEN_ROWS = {
    ("het", 60, "AC"): [-9.46655, -9.46655, -9.46655, -9.46655, -1.3873, -9.46655, -0.694309, -9.46655,
                        -9.46655, -9.46655, -9.46655, -9.46655, -9.21034, -9.46655, -1.3873, -9.46655,
                        -9.46655],
    ("het", 60, "AB"): [-3.78832, -4.94803, -1.53187, -2.10469, -2.77334, -10.2486, -2.08047, -10.2486,
                        -1.54103, -3.33197, -10.2486, -10.2486, -9.21034, -2.42766, -2.77334, -10.2486,
                        -3.1204],
    ("hom", 60, "AN"): [-3.37937, -3.60132, -0.0840777, -3.96435, -13.6297, -13.0235, -9.86851, -14.3228,
                        -11.6603, -12.0542, -8.84779, -12.7134, -6.90776, -13.0235, -13.2242, -12.8565,
                        -9.44006],
}
GIVEN_CELLS = {("het", 5, "AB", "AC"): -6.31009, ("hom", 60, "TN", "TN"): -0.102594}
for (table, q, code), row in GIVEN_ROWS.items():
    for obs, value in zip(OBSERVED, row):
        GIVEN_CELLS[(table, q, code, obs)] = value

NAMES = ["e0", "sigmaA", "sigmaT", "s1", "h60", "g", "nnHet", "nnHom"]


def mixture(code):
    """The expected pair as a list of (probability, {base: weight})."""
    a, b = code[0], code[1]
    if code == "NN":
        return [(0.25, {x: 1.0}) for x in BASES]
    if b == "B":
        out = [(0.25, {a: 1.0})]
        out += [(0.25, {a: 0.5, y: 0.5}) for y in BASES if y != a]
        return out
    alleles = [x for x in (a, b) if x != "N"]
    if len(alleles) == 1:
        return [(1.0, {alleles[0]: 1.0})]
    return [(1.0, {a: 0.5, b: 0.5})]


def observed_probability(weights, obs, q, p, nn):
    if obs == "NN":
        return nn
    c, s = obs[0], obs[1]
    err = min(0.75, p["e0"] + 10 ** (-q / 10.0))
    sigma = {"A": p["sigmaA"], "T": p["sigmaT"]}
    sigma["C"] = sigma["G"] = 0.5 * (p["sigmaA"] + p["sigmaT"])
    noise = min(0.9, sigma[c] + p["s1"] * 10 ** (-q / 20.0))
    h = p["h60"] * q / 60.0
    wc = weights.get(c, 0.0)
    call = (1.0 - err) * wc + err * (1.0 - wc) / 3.0
    others = {a: w for a, w in weights.items() if a != c}
    total = sum(others.values())
    det = h if wc > 0 else p["g"]
    detected = det if total > 0 else 0.0
    if s == "N":
        second = (1.0 - detected) * (1.0 - noise)
    else:
        second = (1.0 - detected) * noise / 3.0
        if s in others:
            second += det * others[s] / total
    return (1.0 - nn) * call * second


def model_value(table, q, code, obs, p):
    nn = p["nnHet"] if table == "het" else p["nnHom"]
    prob = sum(w * observed_probability(m, obs, q, p, nn) for w, m in mixture(code))
    return math.log(max(prob, 1e-300))


def decode(x):
    """Unconstrained vector -> parameters in (0, 1)."""
    return {name: 1.0 / (1.0 + math.exp(-v)) for name, v in zip(NAMES, x)}


def loss(x):
    p = decode(x)
    return sum(abs(model_value(t, q, c, o, p) - v) for (t, q, c, o), v in GIVEN_CELLS.items())


def nelder_mead(f, x0, steps=4000):
    n = len(x0)
    simplex = [list(x0)]
    for i in range(n):
        y = list(x0)
        y[i] += 1.0
        simplex.append(y)
    values = [f(s) for s in simplex]
    for _ in range(steps):
        order = sorted(range(n + 1), key=lambda i: values[i])
        simplex = [simplex[i] for i in order]
        values = [values[i] for i in order]
        centre = [sum(s[j] for s in simplex[:-1]) / n for j in range(n)]
        worst = simplex[-1]
        reflected = [centre[j] + (centre[j] - worst[j]) for j in range(n)]
        fr = f(reflected)
        if fr < values[0]:
            expanded = [centre[j] + 2.0 * (centre[j] - worst[j]) for j in range(n)]
            fe = f(expanded)
            simplex[-1], values[-1] = (expanded, fe) if fe < fr else (reflected, fr)
        elif fr < values[-2]:
            simplex[-1], values[-1] = reflected, fr
        else:
            contracted = [centre[j] + 0.5 * (worst[j] - centre[j]) for j in range(n)]
            fc = f(contracted)
            if fc < values[-1]:
                simplex[-1], values[-1] = contracted, fc
            else:
                best = simplex[0]
                simplex = [best] + [[best[j] + 0.5 * (s[j] - best[j]) for j in range(n)] for s in simplex[1:]]
                values = [values[0]] + [f(s) for s in simplex[1:]]
    i = min(range(n + 1), key=lambda k: values[k])
    return simplex[i], values[i]


def logit(v):
    return math.log(v / (1.0 - v))


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: indel_likelihoods.py OUTPUT.cpp")
    start = [logit(v) for v in (3e-4, 0.08, 0.09, 0.2, 0.5, 0.05, 1e-4, 1e-3)]
    x, value = nelder_mead(loss, start)
    p = decode(x)
    cells = list(GIVEN_CELLS.items())
    diffs = [model_value(t, q, c, o, p) - v for (t, q, c, o), v in cells]
    sys.stderr.write("parameters: %s\n" % ", ".join("%s=%.6g" % (k, p[k]) for k in NAMES))
    sys.stderr.write("fixed values: %d, mean absolute log error %.3f, rms %.3f, max %.3f, within 0.5: %d, "
                     "within 1.0: %d\n" % (
                         len(diffs), sum(abs(d) for d in diffs) / len(diffs),
                         math.sqrt(sum(d * d for d in diffs) / len(diffs)), max(abs(d) for d in diffs),
                         sum(1 for d in diffs if abs(d) <= 0.5), sum(1 for d in diffs if abs(d) <= 1.0)))
    for (t, q, c, o), v in cells:
        sys.stderr.write("  %s %2d %s %s given %10.6g model %10.6g\n" % (t, q, c, o, v, model_value(t, q, c, o, p)))

    values = []
    for table, codes in (("het", HET_CODES), ("hom", HOM_CODES)):
        for q in BINS:
            for code in codes:
                for obs in OBSERVED:
                    given = GIVEN_CELLS.get((table, q, code, obs))
                    values.append(given if given is not None else model_value(table, q, code, obs, p))
    assert len(values) == 4080
    with open(sys.argv[1], "w") as out:
        out.write("// Generated by analysis/detect/tools/indel_likelihoods.py; do not edit.\n")
        out.write("// Model parameters: %s\n" % ", ".join("%s=%.6g" % (k, p[k]) for k in NAMES))
        out.write('#include "analysis/detect/indel_likelihood_data.h"\n\nnamespace Duskmar {\n\n')
        out.write("const double kIndelLikelihoodData[kIndelLikelihoodCount] = {\n")
        for i in range(0, len(values), 6):
            out.write("    " + ", ".join("%.6g" % v for v in values[i:i + 6]) + ",\n")
        out.write("};\n\n}  // namespace Duskmar\n")


if __name__ == "__main__":
    main()
