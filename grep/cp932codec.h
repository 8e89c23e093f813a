#pragma once

#include <QTextCodec>

#include <vector>

// Windows code page 932 ("Shift-JIS" as Windows writes it): JIS X 0208 with
// the NEC and IBM extensions and the user-defined area.
//
// Table-driven so that every byte a Windows tool can write comes back
// unchanged: the toolkit's own Shift_JIS converter swaps 0x1A, 0x1C and 0x7F
// (an IBM host convention) and drops 0x80, 0xA0 and 0xFD-0xFF, which Windows
// maps to U+0080 and U+F8F0-U+F8F3. Double-byte codes are taken from the C
// library's CP932 tables, so encoding prefers the IBM rows (FA-FC) over the
// NEC-selected duplicates (ED-EE), as Windows does.
//
// Constructing it registers it with QTextCodec under "Shift-JIS" and the
// usual cp932 aliases; the toolkit owns and deletes it at exit.
class Cp932Codec : public QTextCodec
{
public:
    Cp932Codec();

    QByteArray name() const override;
    QList<QByteArray> aliases() const override;
    int mibEnum() const override;

    // False when the C library has no CP932 tables; double-byte codes then
    // decode as invalid.
    bool hasTables() const { return m_hasTables; }

protected:
    QString convertToUnicode(const char *in, int length, ConverterState *state) const override;
    QByteArray convertFromUnicode(const QChar *in, int length, ConverterState *state) const override;

private:
    void buildFromIconv();

    ushort m_single[256];
    // [lead index][trail - 0x40]; 0 = unmapped. Lead index 0..30 for
    // 0x81-0x9F, 31..59 for 0xE0-0xFC.
    std::vector<ushort> m_double;
    // UTF-16 unit -> byte code (one byte < 0x100, else lead * 256 + trail);
    // 0 = unmapped (U+0000 is handled apart).
    std::vector<ushort> m_fromUnicode;
    bool m_hasTables = false;
};
