#include "Font.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QThread>
#include <QFontMetricsF>
#include <QRawFont>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include "DCImpl.h"
#include "WndImpl.h"

namespace {
struct FaceMapping {
    const char* named;
    const char* installed;
};
// Liberation faces have the metrics of the faces they stand for, so layouts
// measure as designed on any machine that ran tools/setup.
const FaceMapping kFaces[] = {
    {"Arial", "Liberation Sans"},
    {"MS Sans Serif", "Liberation Sans"},
    {"Microsoft Sans Serif", "Liberation Sans"},
    {"MS Shell Dlg", "Liberation Sans"},
    {"MS Shell Dlg 2", "Liberation Sans"},
    {"Tahoma", "Liberation Sans"},
    {"Helvetica", "Liberation Sans"},
    {"Segoe UI", "Liberation Sans"},
    {"ariel", "Liberation Sans"},
    {"Marlett", "Liberation Sans"},
    {"Courier New", "Liberation Mono"},
    {"Courier", "Liberation Mono"},
    {"Lucida Console", "Liberation Mono"},
    {"Consolas", "Liberation Mono"},
    {"Times New Roman", "Liberation Serif"},
    {"Times", "Liberation Serif"},
};

bool IsMarlett(const LOGFONT& font) { return strcasecmp(font.lfFaceName, "Marlett") == 0; }
}  // namespace

CString AfxMapFontFace(const char* faceName)
{
    if (!faceName || !*faceName)
        return "Liberation Sans";
    for (const auto& face : kFaces)
        if (strcasecmp(face.named, faceName) == 0)
            return face.installed;
    return faceName;
}

BOOL CFont::CreateFontIndirect(const LOGFONT* font)
{
    if (!font)
        return FALSE;
    m_logFont = *font;
    m_logFont.lfFaceName[LF_FACESIZE - 1] = '\0';
    MarkCreated();
    return TRUE;
}

BOOL CFont::CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                       BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision,
                       BYTE quality, BYTE pitchAndFamily, LPCSTR faceName)
{
    LOGFONT lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = italic;
    lf.lfUnderline = underline;
    lf.lfStrikeOut = strikeOut;
    lf.lfCharSet = charSet;
    lf.lfOutPrecision = outPrecision;
    lf.lfClipPrecision = clipPrecision;
    lf.lfQuality = quality;
    lf.lfPitchAndFamily = pitchAndFamily;
    if (faceName)
        std::strncpy(lf.lfFaceName, faceName, LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}

BOOL CFont::CreatePointFont(int pointSizeTenths, LPCSTR faceName, CDC* dc)
{
    const int dpi = dc ? dc->GetDeviceCaps(LOGPIXELSY) : 96;
    return CreateFont(-MulDiv(pointSizeTenths, dpi, 720), 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                      faceName);
}

int CFont::GetLogFont(LOGFONT* font) const
{
    if (!font || !m_hObject)
        return 0;
    *font = m_logFont;
    return static_cast<int>(sizeof(LOGFONT));
}

namespace kvui {

namespace {
// A face's line height (ascent and descent) per pixel of em, learnt once a
// process from the first font opened in it: a cell height then turns into a
// pixel size without opening the face at another size.
struct FaceLineHeight {
    QString family;
    int weight;
    bool italic;
    double perEm;
};

struct LearntLineHeights {
    std::mutex mutex;
    std::vector<FaceLineHeight> faces;
};

LearntLineHeights& Learnt()
{
    static LearntLineHeights learnt;
    return learnt;
}

bool SameFace(const FaceLineHeight& face, const QFont& font)
{
    return face.family == font.family() && face.weight == font.weight() && face.italic == font.italic();
}

// Zero when the face is not learnt yet.
double LearntLinePerEm(const QFont& font)
{
    LearntLineHeights& learnt = Learnt();
    const std::lock_guard<std::mutex> lock(learnt.mutex);
    const auto face = std::find_if(learnt.faces.begin(), learnt.faces.end(),
                                   [&font](const FaceLineHeight& f) { return SameFace(f, font); });
    return face == learnt.faces.end() ? 0 : face->perEm;
}

void Learn(const QFont& font, double perEm)
{
    LearntLineHeights& learnt = Learnt();
    const std::lock_guard<std::mutex> lock(learnt.mutex);
    learnt.faces.push_back(FaceLineHeight{font.family(), font.weight(), font.italic(), perEm});
}

// Most faces' line height is 1.1 to 1.2 ems: a size guessed from it is
// usually the one asked for, so the face opened to learn its line height is
// the one then drawn with.
constexpr double kUsualLinePerEm = 1.12;

// From the design of the face font opens, as Qt measures its line height;
// faces Qt measures otherwise are measured at a large size, where rounding
// to whole 64ths of a pixel hardly counts.
double LinePerEm(const QFont& font)
{
    const QRawFont raw = QRawFont::fromFont(font);
    const QByteArray hhea = raw.fontTable("hhea");
    const double em = raw.unitsPerEm();
    if (hhea.size() >= 8 && em > 0) {
        const int ascent = qFromBigEndian<qint16>(hhea.constData() + 4);
        const int descent = qFromBigEndian<qint16>(hhea.constData() + 6);
        const double perEm = (ascent - descent) / em;
        if (perEm > 0 && std::abs(QFontMetricsF(font).height() - perEm * font.pixelSize()) <= 1.0 / 32)
            return perEm;
    }
    QFont probe(font);
    probe.setPixelSize(100);
    return QFontMetricsF(probe).height() / 100;
}

int PixelsForCell(QFont& font, int cell)
{
    double perEm = LearntLinePerEm(font);
    if (perEm <= 0) {
        font.setPixelSize(std::max(1, static_cast<int>(cell / kUsualLinePerEm + 0.5)));
        perEm = LinePerEm(font);
        Learn(font, perEm);
    }
    return perEm > 0 ? static_cast<int>(cell / perEm + 0.5) : cell;
}

QFont MakeQFont(const LOGFONT& lf)
{
    QFont font(ToQ(AfxMapFontFace(lf.lfFaceName)));
    font.setStyleStrategy(QFont::PreferMatch);
    if (lf.lfWeight > 0)
        font.setWeight(static_cast<QFont::Weight>(std::clamp(static_cast<int>(lf.lfWeight), 100, 900)));
    font.setItalic(lf.lfItalic != 0);
    int pixels = 13;
    if (lf.lfHeight < 0)
        pixels = -lf.lfHeight;  // the character height (em)
    else if (lf.lfHeight > 0)
        pixels = PixelsForCell(font, lf.lfHeight);
    font.setPixelSize(std::max(1, pixels));
    font.setUnderline(lf.lfUnderline != 0);
    font.setStrikeOut(lf.lfStrikeOut != 0);
    return font;
}

// What makes one font differ from another, the face name compared up to its end.
bool SameFont(const LOGFONT& a, const LOGFONT& b)
{
    return a.lfHeight == b.lfHeight && a.lfWeight == b.lfWeight && a.lfItalic == b.lfItalic &&
           a.lfUnderline == b.lfUnderline && a.lfStrikeOut == b.lfStrikeOut &&
           std::strncmp(a.lfFaceName, b.lfFaceName, LF_FACESIZE) == 0;
}
}  // namespace

// Drawing makes the same few fonts over and over (a plot's every tick label
// measures and draws in one): the last ones a thread made are kept, with the
// face Qt found for them and, for a cell height, the measuring it took.
struct MadeFont {
    LOGFONT from;
    QFont font;
    QRawFont face;  // opened when first asked for
};
thread_local std::vector<MadeFont> t_madeFonts;

// A face's sizes, made from the first opened: Qt opening a QFont at another
// size matches it through fontconfig anew, which costs as much as the first,
// while the same face at another size has the same file and rendering. The
// sizes are kept so that a size made again draws from the glyphs it has.
struct FaceSizes {
    QString family;
    int weight;
    bool italic;
    std::vector<QRawFont> sizes;  // the first opened first
};
thread_local std::vector<FaceSizes> t_faces;

// Fonts outliving the application would be let go after it has gone.
void ForgetMadeFonts()
{
    t_madeFonts.clear();
    t_faces.clear();
}

void LetGoWithApplication(void (*forget)())
{
    const QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return;
    static std::vector<void (*)()> registered;
    if (std::find(registered.begin(), registered.end(), forget) != registered.end())
        return;
    registered.push_back(forget);
    qAddPostRoutine(forget);
}

namespace {
MadeFont& Made(const LOGFONT& lf)
{
    constexpr size_t kKept = 16;
    std::vector<MadeFont>& made = t_madeFonts;
    for (size_t i = 0; i < made.size(); ++i) {
        if (SameFont(made[i].from, lf)) {
            std::rotate(made.begin(), made.begin() + static_cast<long>(i), made.begin() + static_cast<long>(i) + 1);
            return made.front();
        }
    }
    if (made.empty())
        LetGoWithApplication(ForgetMadeFonts);
    if (made.size() == kKept)
        made.pop_back();
    made.insert(made.begin(), MadeFont{lf, MakeQFont(lf), QRawFont()});
    return made.front();
}

QRawFont FaceOf(const QFont& font)
{
    constexpr size_t kSizesKept = 16;
    std::vector<FaceSizes>& faces = t_faces;
    const auto face = std::find_if(faces.begin(), faces.end(), [&font](const FaceSizes& f) {
        return f.family == font.family() && f.weight == font.weight() && f.italic == font.italic();
    });
    if (face == faces.end()) {
        const QRawFont first = QRawFont::fromFont(font);
        if (first.isValid())
            faces.push_back(FaceSizes{font.family(), font.weight(), font.italic(), {first}});
        return first;
    }
    std::vector<QRawFont>& sizes = face->sizes;
    const auto same = std::find_if(sizes.begin(), sizes.end(),
                                   [&font](const QRawFont& f) { return f.pixelSize() == font.pixelSize(); });
    if (same != sizes.end())
        return *same;
    QRawFont sized = sizes.front();
    sized.setPixelSize(font.pixelSize());
    if (sizes.size() == kSizesKept)
        sizes.pop_back();
    sizes.push_back(sized);
    return sized;
}
}  // namespace

QFont ToQFont(const LOGFONT& lf, int /*dpi*/)
{
    if (!QCoreApplication::instance())
        return MakeQFont(lf);
    return Made(lf).font;
}

QRawFont ToQRawFont(const LOGFONT& lf)
{
    // Lines through the text and picture fonts are the QFont's to draw.
    if (!QCoreApplication::instance() || lf.lfUnderline || lf.lfStrikeOut || IsMarlett(lf))
        return QRawFont();
    MadeFont& made = Made(lf);
    if (!made.face.isValid())
        made.face = FaceOf(made.font);
    return made.face;
}

CString TranslateSymbolText(const LOGFONT& lf, const CString& text)
{
    if (!IsMarlett(lf))
        return text;
    // Marlett's letters are pictures: draw the pictures they stand for.
    QString out;
    for (char ch : text.str()) {
        switch (ch) {
        case '3': out += QChar(0x25C4); break;  // left arrow
        case '4': out += QChar(0x25BA); break;  // right arrow
        case '5': out += QChar(0x25B2); break;  // up arrow
        case '6': out += QChar(0x25BC); break;  // drop-down arrow
        case 'a': out += QChar(0x221A); break;  // check mark
        case 'r': out += QChar(0x00D7); break;  // close cross
        case 'h': out += QChar(0x2248); break;
        case 'n': out += QChar(0x25CF); break;  // bullet
        default: out += QChar::fromLatin1(ch); break;
        }
    }
    return CString(out.toUtf8().constData());
}

QFont FontFor(const CWndImpl* impl)
{
    if (impl && impl->font && impl->font->GetSafeHandle())
        return ToQFont(impl->font->GetLogFontRef());
    LOGFONT lf{};
    lf.lfHeight = -11;  // 8 points at 96 pixels per inch, the dialogs' usual size
    lf.lfWeight = FW_NORMAL;
    std::strcpy(lf.lfFaceName, "MS Sans Serif");
    return ToQFont(lf);
}

CSize DialogBaseUnits(const QFont& font)
{
    const QFontMetricsF metrics(font);
    const double average = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52.0;
    return CSize(static_cast<int>(average + 0.5), static_cast<int>(metrics.height() + 0.5));
}

}  // namespace kvui
