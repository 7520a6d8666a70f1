#!/usr/bin/env python3
"""chrF++ (sacrebleu's chrF with word bigrams) of a hypothesis file against a reference file,
one sentence a line; prints the corpus score, then the mean of the sentences' own scores."""
import sys

import sacrebleu


def lines(path):
    with open(path, encoding="utf-8") as f:
        return [line.rstrip("\n") for line in f]


def main():
    refs, hyps = lines(sys.argv[1]), lines(sys.argv[2])
    if len(refs) != len(hyps):
        sys.exit(f"chrf.py: {len(hyps)} translations for {len(refs)} references")
    corpus = sacrebleu.corpus_chrf(hyps, [refs], word_order=2).score
    each = [sacrebleu.sentence_chrf(h, [r], word_order=2).score for h, r in zip(hyps, refs)]
    print(f"{corpus:.2f} {sum(each) / max(1, len(each)):.2f}")


if __name__ == "__main__":
    main()
