#include "sortedoutput.h"

#include <algorithm>
#include <cstdio>

void SortedOutput::add(QVector<QString> &lines)
{
    for (QString &line : lines) {
        // A file's lines follow its file line; nothing else starts with "::".
        if (line.startsWith(QLatin1String("::")) || m_blocks.empty()) {
            Block block;
            if (line.startsWith(QLatin1String("::"))) {
                // "/" as the lowest byte: a folder's files and sub-folders in name
                // order, as a walk of the tree would list them ("a/b" before "a.txt").
                block.key = line.midRef(2).toUtf8();
                block.key.replace('/', '\0');
            }
            m_blocks.push_back(std::move(block));
        }
        QByteArray &text = m_blocks.back().text;
        text += line.toUtf8();
        text += '\n';
        line = QString();
    }
    lines.clear();
}

void SortedOutput::write()
{
    // Stable: a file listed twice keeps its blocks in the order they came.
    std::stable_sort(m_blocks.begin(), m_blocks.end(),
                     [](const Block &a, const Block &b) { return a.key < b.key; });
    for (Block &block : m_blocks) {
        fwrite(block.text.constData(), 1, size_t(block.text.size()), stdout);
        block = Block();
    }
    m_blocks.clear();
}
