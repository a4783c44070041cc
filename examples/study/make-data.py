#!/usr/bin/env python3
"""Writes the study data in data/ from a known network, so that a learnt
network can be checked against the truth (truth.txt). Run from this
directory; the seed fixes every value, so the files never change.

The true network, 10 edges over 11 variables:
  sex -> smoker, sex -> bmi, diet -> bmi, diet -> ldl, rs1 -> ldl,
  smoker -> sbp, bmi -> sbp, rs2 -> sbp, smoker -> crp, bmi -> crp;
  rs3 is a SNP with no effect.
About 4% of the values of smoker, diet, bmi, sbp, ldl, crp and rs2 are
missing, at random.
"""
import random

N = 500
MISSING = 0.04
rng = random.Random(20261222)


def pick(weights):
    u = rng.random() * sum(weights.values())
    for level, w in weights.items():
        u -= w
        if u < 0:
            return level
    return level


def genotype(p):
    """Copies of allele 1, with allele frequency p."""
    return (rng.random() < p) + (rng.random() < p)


def missing():
    return rng.random() < MISSING


people = []
for i in range(1, N + 1):
    sex = pick({"F": 0.5, "M": 0.5})
    smoker = pick({"never": 0.7, "former": 0.2, "current": 0.1} if sex == "F"
                  else {"never": 0.4, "former": 0.3, "current": 0.3})
    diet = pick({"meat": 0.7, "vegetarian": 0.2, "vegan": 0.1})
    rs1, rs2, rs3 = genotype(0.3), genotype(0.4), genotype(0.25)
    bmi = (24.0 + (1.5 if sex == "M" else 0.0)
           + {"meat": 1.0, "vegetarian": -0.8, "vegan": -2.0}[diet] + rng.gauss(0, 2.5))
    ldl = (3.4 + 0.35 * rs1 + {"meat": 0.3, "vegetarian": -0.2, "vegan": -0.6}[diet]
           + rng.gauss(0, 0.45))
    sbp = (60.0 + 2.4 * bmi + {"never": 0.0, "former": 3.0, "current": 7.0}[smoker]
           + 5.0 * rs2 + rng.gauss(0, 7.0))
    crp = (-1.0 + 0.12 * bmi + {"never": 0.0, "former": 0.3, "current": 0.9}[smoker]
           + rng.gauss(0, 0.6))
    people.append(dict(fam="F%03d" % i, id="I%03d" % i, sex=sex, smoker=smoker, diet=diet,
                       rs1=rs1, rs2=rs2, rs3=rs3, bmi=bmi, sbp=sbp, ldl=ldl, crp=crp))

for p in people:
    for v in ("smoker", "diet", "bmi", "sbp", "ldl", "crp", "rs2"):
        if missing():
            p[v] = None


def text(value, fmt, marker):
    return marker if value is None else fmt % value


with open("data/discrete.dat", "w") as f:
    f.write("FAMID ID sex smoker\n")
    for p in people:
        f.write("%s %s %s %s\n" % (p["fam"], p["id"], p["sex"], text(p["smoker"], "%s", "NA")))

with open("data/diet.dat", "w") as f:
    f.write("FAMID ID diet\n")
    for p in people:
        f.write("%s %s %s\n" % (p["fam"], p["id"], text(p["diet"], "%s", "NA")))

with open("data/continuous.dat", "w") as f:
    f.write("FAMID ID bmi sbp ldl crp\n")
    for p in people:
        f.write("%s %s %s %s %s %s\n" % (p["fam"], p["id"], text(p["bmi"], "%.1f", "-9"),
                                          text(p["sbp"], "%.0f", "-9"), text(p["ldl"], "%.2f", "-9"),
                                          text(p["crp"], "%.2f", "-9")))

# PLINK 1 binary fileset, SNP-major: 2 bits per individual, low bits first;
# 00 two copies of allele 1, 10 one copy, 11 none, 01 missing.
with open("data/snps.fam", "w") as f:
    for p in people:
        f.write("%s %s 0 0 0 -9\n" % (p["fam"], p["id"]))
with open("data/snps.bim", "w") as f:
    for k, snp in enumerate(("rs1", "rs2", "rs3")):
        f.write("1 %s 0 %d A G\n" % (snp, 1000 * (k + 1)))
code = {2: 0b00, 1: 0b10, 0: 0b11, None: 0b01}
with open("data/snps.bed", "wb") as f:
    f.write(bytes([0x6C, 0x1B, 0x01]))
    for snp in ("rs1", "rs2", "rs3"):
        for start in range(0, N, 4):
            byte = 0
            for j, p in enumerate(people[start:start + 4]):
                byte |= code[p[snp]] << (2 * j)
            f.write(bytes([byte]))

with open("truth.txt", "w") as f:
    f.write("[sex][diet][rs1][rs2][rs3][smoker|sex][bmi|sex:diet][ldl|diet:rs1]"
            "[sbp|smoker:bmi:rs2][crp|smoker:bmi]\n")
