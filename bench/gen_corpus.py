#!/usr/bin/env python3
"""Reproducible search corpus: Japanese and Western text in mixed encodings
and line breaks, spread over a folder tree.

    bench/gen_corpus.py [--out DIR] [--files N] [--mb SIZE] [--seed S]

The literal NEEDLE occurs in a small, fixed share of the lines.
"""
import argparse
import os
import random
import shutil
import sys

NEEDLE = "torbalo_needle"

ASCII_WORDS = (
    "alpha beta gamma delta epsilon zeta theta kappa lambda sigma omega "
    "int char void return while for if else struct class public private "
    "static const namespace template typename include define value count "
    "index buffer length result error status config option window file "
    "folder search replace pattern encoding line column offset").split()
JA_WORDS = (
    "検索 置換 文字 符号 改行 日本語 設定 表示 編集 保存 読込 書込 "
    "ファイル フォルダ 行番号 桁位置 全角 半角 ひらがな カタカナ 漢字 "
    "変換 確認 結果 一覧 処理 終了 開始 中止 選択 範囲 株式会社 髙橋 "
    "①②③ 〜 ～ ㈱ 東京都 大阪府").split()

# (weight, encoding, line break, bom, japanese)
KINDS = [
    (40, "utf-8", "\n", False, True),
    (25, "cp932", "\r\n", False, True),
    (15, "euc_jp", "\n", False, True),
    (8, "utf-8", "\r", False, True),
    (5, "utf-16-le", "\r\n", True, True),
    (7, "ascii", "\n", False, False),
]


def make_lines(rng, count, japanese):
    lines = []
    for i in range(count):
        n = rng.randint(0, 14)
        words = []
        for _ in range(n):
            if japanese and rng.random() < 0.4:
                words.append(rng.choice(JA_WORDS))
            else:
                words.append(rng.choice(ASCII_WORDS))
        indent = "\t" * rng.randint(0, 2)
        lines.append(indent + " ".join(words))
    return lines


def encode(text, enc, bom):
    if enc == "euc_jp":
        # EUC-JP lacks the cp932 extensions; keep what it can hold.
        data = text.encode("euc_jp", errors="replace")
    else:
        data = text.encode(enc)
    if bom and enc == "utf-16-le":
        data = b"\xff\xfe" + data
    return data


def main():
    ap = argparse.ArgumentParser()
    here = os.path.dirname(os.path.abspath(__file__))
    ap.add_argument("--out", default=os.path.join(here, "corpus"))
    ap.add_argument("--files", type=int, default=4000)
    ap.add_argument("--mb", type=int, default=300, help="approximate total size")
    ap.add_argument("--seed", type=int, default=20240601)
    args = ap.parse_args()

    rng = random.Random(args.seed)
    pools = {True: make_lines(rng, 4000, True), False: make_lines(rng, 4000, False)}
    weights = [k[0] for k in KINDS]
    avg = args.mb * 1024 * 1024 // args.files

    if os.path.exists(args.out):
        shutil.rmtree(args.out)
    total = 0
    needles = 0
    for i in range(args.files):
        enc, br, bom, ja = rng.choices(KINDS, weights=weights)[0][1:]
        size = int(avg * rng.uniform(0.2, 1.8))
        pool = pools[ja]
        # Lines average about 45 characters.
        count = max(1, size // 45)
        lines = rng.choices(pool, k=count)
        for j in range(count):
            if rng.random() < 0.00005:
                lines[j] = lines[j] + " " + NEEDLE
                needles += 1
        data = encode(br.join(lines) + br, enc, bom)
        sub = os.path.join(args.out, "d%02d" % (i % 20), "e%02d" % (i // 20 % 10))
        os.makedirs(sub, exist_ok=True)
        ext = ".txt" if i % 3 else ".src"
        with open(os.path.join(sub, "f%05d%s" % (i, ext)), "wb") as f:
            f.write(data)
        total += len(data)
    print("corpus: %s files=%d bytes=%d needle_lines=%d" % (args.out, args.files, total, needles))


if __name__ == "__main__":
    sys.exit(main())
