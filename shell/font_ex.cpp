#include "shell/font_ex.h"

#include "shell/registry_keys.h"

namespace kelro {

namespace {
constexpr const char* kStyleNames[4] = {"fsBold", "fsItalic", "fsUnderline", "fsStrike Out"};
}

TFontEx::TFontEx(TRegistry& registry) : registry_(registry), keyPath_(PrinterKey)
{
    LoadFromRegistry();
}

void TFontEx::LoadFromRegistry()
{
    // A registry object of its own, so the store's current key is left alone.
    TStRegIni reg(registry_);
    reg.SetCurSubKey(keyPath_);
    setFamily(reg.ReadString("Font Name", "Courier New"));
    const int size = reg.ReadInteger("Font Size", 10);
    // A stored size a printer cannot use falls back to the default.
    setPointSize(size >= 1 && size <= 1638 ? size : 10);
    setBold(reg.ReadBoolean(kStyleNames[0], false));
    setItalic(reg.ReadBoolean(kStyleNames[1], false));
    setUnderline(reg.ReadBoolean(kStyleNames[2], false));
    setStrikeOut(reg.ReadBoolean(kStyleNames[3], false));
}

void TFontEx::SaveToRegistry()
{
    TStRegIni reg(registry_);
    reg.SetCurSubKey(keyPath_);
    reg.WriteString("Font Name", family());
    reg.WriteInteger("Font Size", pointSize());
    reg.WriteBoolean(kStyleNames[0], bold());
    reg.WriteBoolean(kStyleNames[1], italic());
    reg.WriteBoolean(kStyleNames[2], underline());
    reg.WriteBoolean(kStyleNames[3], strikeOut());
}

void TFontEx::Assign(const QFont& font)
{
    setFamily(font.family());
    if (font.pointSize() > 0) setPointSize(font.pointSize());
    setBold(font.bold());
    setItalic(font.italic());
    setUnderline(font.underline());
    setStrikeOut(font.strikeOut());
    SaveToRegistry();
}

namespace {
std::unique_ptr<TFontEx>& FontInstance()
{
    static std::unique_ptr<TFontEx> instance;
    return instance;
}
} // namespace

TFontEx& PrinterFont()
{
    auto& instance = FontInstance();
    if (!instance) instance = std::make_unique<TFontEx>(Registry());
    return *instance;
}

bool HasPrinterFont() { return FontInstance() != nullptr; }

std::unique_ptr<TFontEx> SetPrinterFont(std::unique_ptr<TFontEx> font)
{
    auto previous = std::move(FontInstance());
    FontInstance() = std::move(font);
    return previous;
}

} // namespace kelro
