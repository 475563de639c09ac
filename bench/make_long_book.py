#!/usr/bin/python3
"""Writes a long HTML book: CHAPTERS chapters, each an h2 heading and
PARAGRAPHS paragraphs of varied English-like words, for the e-book
benchmark. The text is fixed by a seed, so every run lays out the same book."""
import random
import sys

WORDS = ("the of and to in that is was he for it with as his on be at by had not are but from or have an they "
         "which one you were her all she there would their we him been has when who will more no if out so said "
         "what up its about into than them can only other new some could time these two may then do first any my "
         "now such like our over man me even most made after also did many before must through back years where "
         "much your way well down should because each just those people how too little state good very make world "
         "still own see men work long get here between both life being under never day same another know while last "
         "might us great old year off come since against go came right used take three considerable extraordinary "
         "international demonstration possibilities circumstances responsibility").split()


def main():
    path, chapters, paragraphs = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    rng = random.Random(600)
    out = ["<html><head><title>Long Book</title></head><body>"]
    for chapter in range(1, chapters + 1):
        out.append(f"<h2 id='c{chapter}'>Chapter {chapter}</h2>")
        for _ in range(paragraphs):
            words = [rng.choice(WORDS) for _ in range(rng.randint(60, 140))]
            words[0] = words[0].capitalize()
            if rng.random() < 0.2:
                words[5] = f"<em>{words[5]}</em>"
            if rng.random() < 0.1:
                words[9] = f"<a href='#c{rng.randint(1, chapters)}'>{words[9]}</a>"
            out.append("<p>" + " ".join(words) + ".</p>")
    out.append("</body></html>")
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(out))


if __name__ == "__main__":
    main()
