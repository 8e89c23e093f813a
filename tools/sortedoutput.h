#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

#include <vector>

// --sort: the output held as one block per file and written in path order.
class SortedOutput
{
public:
    // Takes the lines (file lines, hit lines, continuation lines) and empties lines.
    void add(QVector<QString> &lines);
    // Writes every block to standard output, in path order, and forgets them.
    void write();

private:
    struct Block {
        QByteArray key;    // the path in UTF-8, "/" as a zero byte
        QByteArray text;   // the file's lines, each ended by "\n"
    };
    std::vector<Block> m_blocks;
};
