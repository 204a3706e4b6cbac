#pragma once
// The report font: loads itself from the "Printer" sub-key of the settings
// and saves itself there whenever another font is assigned to it.
#include "platform/registry.h"

#include <QFont>
#include <QString>
#include <memory>

namespace kelro {

class TFontEx : public QFont {
public:
    // The platform's default font, then the stored face, size and styles.
    explicit TFontEx(TRegistry& registry);

    // "Font Name" (default "Courier New"), "Font Size" (default 10) and the
    // style flags "fsBold", "fsItalic", "fsUnderline", "fsStrike Out"
    // (default false), from the "Printer" sub-key.
    void LoadFromRegistry();
    // Writes the same six values from the font as it stands.
    void SaveToRegistry();
    // Takes the other font's face, size and styles, then saves them.
    void Assign(const QFont& font);

    const QString& KeyPath() const { return keyPath_; }
    QString Name() const { return family(); }
    int Size() const { return pointSize(); }

private:
    TRegistry& registry_;
    QString keyPath_;
};

// The process-wide report font, created by start-up after the settings store;
// when nothing created it yet, the first call does, on the process registry.
TFontEx& PrinterFont();
bool HasPrinterFont();
std::unique_ptr<TFontEx> SetPrinterFont(std::unique_ptr<TFontEx> font);

} // namespace kelro
