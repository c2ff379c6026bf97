// The flash.filters classes: filter objects a script builds and puts on a clip through its
// `filters` property. Each object keeps its settings as the script sees them (degrees, alphas in
// 0..1, quality); putting them on a clip writes the same FILTERLIST bytes a PlaceObject3 tag would
// carry, so the renderer draws script filters and timeline filters alike. Reading `filters` gives
// fresh copies, as the original player does: changing one does nothing until it is assigned again.

#include "swf/avm1/filters.h"

#include "swf/avm1/internal.h"
#include "swf/render/filters.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace swf::avm1 {
namespace {

// Moves filter settings between script objects, the renderer's Filter records and FILTERLIST
// bytes, with Settings as the common form in the middle. The parameter lists in filterClasses()
// drive both the constructors and the accessors put on each prototype, and both write through
// setField, which does the clamping that toFilter relies on. Assigning an array copies each
// object's Settings, converts them with toFilter and encodes the result, while the copies travel
// along in `kept`. Reading builds new objects from `kept` when it is there, otherwise from the
// parsed bytes through fromFilter.
enum class Field {
    BlurX,
    BlurY,
    Quality,
    Color,
    Alpha,
    Strength,
    Inner,
    Knockout,
    HideObject,
    Distance,
    Angle,
    HighlightColor,
    HighlightAlpha,
    ShadowColor,
    ShadowAlpha,
    Type,
    Colors,
    Alphas,
    Ratios,
    Matrix,
    MatrixX,
    MatrixY,
    Divisor,
    Bias,
    PreserveAlpha,
    Clamp,
};

struct FieldName {
    Field field;
    const char* name;
};

// Looked up by field, so the order of the rows is free. A new Field needs a row here as well,
// because installFilterClasses takes the accessor names from this table.
constexpr FieldName kFieldNames[] = {
    {Field::BlurX, "blurX"},
    {Field::BlurY, "blurY"},
    {Field::Quality, "quality"},
    {Field::Color, "color"},
    {Field::Alpha, "alpha"},
    {Field::Strength, "strength"},
    {Field::Inner, "inner"},
    {Field::Knockout, "knockout"},
    {Field::HideObject, "hideObject"},
    {Field::Distance, "distance"},
    {Field::Angle, "angle"},
    {Field::HighlightColor, "highlightColor"},
    {Field::HighlightAlpha, "highlightAlpha"},
    {Field::ShadowColor, "shadowColor"},
    {Field::ShadowAlpha, "shadowAlpha"},
    {Field::Type, "type"},
    {Field::Colors, "colors"},
    {Field::Alphas, "alphas"},
    {Field::Ratios, "ratios"},
    {Field::Matrix, "matrix"},
    {Field::MatrixX, "matrixX"},
    {Field::MatrixY, "matrixY"},
    {Field::Divisor, "divisor"},
    {Field::Bias, "bias"},
    {Field::PreserveAlpha, "preserveAlpha"},
    {Field::Clamp, "clamp"},
};

const char* nameOf(Field f)
{
    for (const auto& n : kFieldNames)
        if (n.field == f)
            return n.name;
    return "";
}

// One class: its name, its kind, and its constructor's parameters in order (each also a property).
struct FilterClassInfo {
    const char* name;
    FilterKind kind;
    // Position counts: filterCtor stores argument i into params[i], so reordering a list changes
    // what existing constructor calls mean.
    std::vector<Field> params;
};

const std::vector<FilterClassInfo>& filterClasses()
{
    using F = Field;
    // In the ConvolutionFilter entry matrixX and matrixY must stay ahead of matrix, since setField
    // reads no more than matrixX * matrixY numbers at the moment the matrix is set.
    static const std::vector<FilterClassInfo> classes = {
        {"BlurFilter", FilterKind::Blur, {F::BlurX, F::BlurY, F::Quality}},
        {"GlowFilter",
         FilterKind::Glow,
         {F::Color, F::Alpha, F::BlurX, F::BlurY, F::Strength, F::Quality, F::Inner, F::Knockout}},
        {"DropShadowFilter",
         FilterKind::DropShadow,
         {F::Distance, F::Angle, F::Color, F::Alpha, F::BlurX, F::BlurY, F::Strength, F::Quality, F::Inner, F::Knockout,
          F::HideObject}},
        {"BevelFilter",
         FilterKind::Bevel,
         {F::Distance, F::Angle, F::HighlightColor, F::HighlightAlpha, F::ShadowColor, F::ShadowAlpha, F::BlurX,
          F::BlurY, F::Strength, F::Quality, F::Type, F::Knockout}},
        {"GradientGlowFilter",
         FilterKind::GradientGlow,
         {F::Distance, F::Angle, F::Colors, F::Alphas, F::Ratios, F::BlurX, F::BlurY, F::Strength, F::Quality, F::Type,
          F::Knockout}},
        {"GradientBevelFilter",
         FilterKind::GradientBevel,
         {F::Distance, F::Angle, F::Colors, F::Alphas, F::Ratios, F::BlurX, F::BlurY, F::Strength, F::Quality, F::Type,
          F::Knockout}},
        {"ColorMatrixFilter", FilterKind::ColorMatrix, {F::Matrix}},
        {"ConvolutionFilter",
         FilterKind::Convolution,
         {F::MatrixX, F::MatrixY, F::Matrix, F::Divisor, F::Bias, F::PreserveAlpha, F::Clamp, F::Color, F::Alpha}},
    };
    return classes;
}

// A filter's settings in the units scripts use.
struct Settings {
    // The initial values here are the defaults for the kinds that defaultsFor does not adjust, so
    // changing one changes what a constructor called without arguments gives.
    FilterKind kind = FilterKind::Blur;
    double blurX = 4, blurY = 4;
    int quality = 1;
    uint32_t color = 0;
    double alpha = 1;
    double strength = 1;
    bool inner = false, knockout = false, hideObject = false;
    double distance = 4, angle = 45;
    uint32_t highlightColor = 0xFFFFFF, shadowColor = 0;
    double highlightAlpha = 1, shadowAlpha = 1;
    QString type = QStringLiteral("inner");
    // Three parallel lists, one entry per gradient stop. Scripts set them separately, so their
    // lengths may differ until toFilter pairs them up.
    std::vector<double> colors, alphas, ratios;
    std::vector<double> matrix;
    int matrixX = 0, matrixY = 0;
    double divisor = 1, bias = 0;
    bool preserveAlpha = true, clamp = true;
};

// Starting point for both filterCtor and fromFilter; what the arguments or the parsed filter do
// not supply keeps the value set here.
Settings defaultsFor(FilterKind kind)
{
    Settings s;
    s.kind = kind;
    switch (kind) {
    case FilterKind::Glow:
        s.color = 0xFF0000;
        s.blurX = s.blurY = 6;
        s.strength = 2;
        break;
    case FilterKind::ColorMatrix:
        s.matrix.assign(20, 0.0);
        // Identity matrix of four rows by five columns: the diagonal of row r is at 5 * r + r,
        // which gives 0, 6, 12 and 18, so an untouched filter leaves colours as they are.
        for (int i : {0, 6, 12, 18})
            s.matrix[size_t(i)] = 1;
        break;
    case FilterKind::Convolution:
        // Together with the default colour 0 this makes the default colour transparent black.
        s.alpha = 0;
        break;
    default:
        break;
    }
    return s;
}

// Script object that owns its Settings by value, so no two filters share state. Settings holds no
// heap cells, only numbers, strings and vectors of numbers, so the collector has nothing extra to
// trace. The type also serves as the test for "is a filter", through dynamic_cast.
class FilterObject final : public Object {
public:
    FilterObject(Object* proto, const Settings& s) : Object(proto, ObjectClass::Host), settings(s) {}
    Settings settings;
};

double finiteOr(double v, double fallback) { return std::isfinite(v) ? v : fallback; }
// NaN and both infinities give `lo`, not the nearer bound: an infinite blur becomes 0, while 300
// becomes 255.
double clampedNumber(double v, double lo, double hi) { return std::isfinite(v) ? std::clamp(v, lo, hi) : lo; }

std::vector<double> numbersOf(Vm& vm, const Value& v, size_t limit)
{
    std::vector<double> out;
    Object* array = v.object();
    if (!array)
        return out;
    const double length = vm.toNumber(vm.get(array, QStringLiteral("length")));
    // `limit` bounds the loop as well as the result, so a script that sets a huge length costs at
    // most `limit` reads.
    const size_t n = std::isfinite(length) && length > 0 ? std::min(size_t(length), limit) : 0;
    for (size_t i = 0; i < n; ++i)
        out.push_back(finiteOr(vm.toNumber(vm.get(array, QString::number(i))), 0));
    return out;
}

// Builds a new array on each call, so a script that changes an element of `filter.colors` changes
// only its copy; the filter sees it once the array is assigned back.
Value arrayOf(Vm& vm, const std::vector<double>& numbers)
{
    std::vector<Value> items;
    items.reserve(numbers.size());
    for (double d : numbers)
        items.emplace_back(d);
    return Value(vm.newArray(items));
}

// The single entry point for values coming from scripts, used by the constructors and the setters.
// It converts and limits each value to the range that toFilter expects, so a new field should get
// its limits here.
void setField(Vm& vm, Settings& s, Field f, const Value& v)
{
    switch (f) {
    case Field::BlurX:
        s.blurX = clampedNumber(vm.toNumber(v), 0, 255);
        break;
    case Field::BlurY:
        s.blurY = clampedNumber(vm.toNumber(v), 0, 255);
        break;
    case Field::Quality:
        s.quality = int(clampedNumber(vm.toInteger(v), 0, 15));
        break;
    case Field::Color:
        // Keeps the low 24 bits, since alpha is a separate field: 0x80FF0000 is stored as
        // 0xFF0000, and -1 as 0xFFFFFF.
        s.color = uint32_t(vm.toInt32(v)) & 0xFFFFFF;
        break;
    case Field::Alpha:
        s.alpha = clampedNumber(vm.toNumber(v), 0, 1);
        break;
    case Field::Strength:
        s.strength = clampedNumber(vm.toNumber(v), 0, 255);
        break;
    case Field::Inner:
        s.inner = vm.toBoolean(v);
        break;
    case Field::Knockout:
        s.knockout = vm.toBoolean(v);
        break;
    case Field::HideObject:
        s.hideObject = vm.toBoolean(v);
        break;
    case Field::Distance:
        s.distance = finiteOr(vm.toNumber(v), 0);
        break;
    case Field::Angle:
        s.angle = finiteOr(vm.toNumber(v), 0);
        break;
    case Field::HighlightColor:
        s.highlightColor = uint32_t(vm.toInt32(v)) & 0xFFFFFF;
        break;
    case Field::HighlightAlpha:
        s.highlightAlpha = clampedNumber(vm.toNumber(v), 0, 1);
        break;
    case Field::ShadowColor:
        s.shadowColor = uint32_t(vm.toInt32(v)) & 0xFFFFFF;
        break;
    case Field::ShadowAlpha:
        s.shadowAlpha = clampedNumber(vm.toNumber(v), 0, 1);
        break;
    case Field::Type: {
        const QString t = vm.toString(v);
        // An unknown name leaves the previous type in place, so toFilter and getField meet only
        // these three strings.
        if (t == u"inner" || t == u"outer" || t == u"full")
            s.type = t;
        break;
    }
    case Field::Colors:
        s.colors = numbersOf(vm, v, 255);
        for (double& c : s.colors)
            c = double(uint32_t(int64_t(c)) & 0xFFFFFF);
        break;
    case Field::Alphas:
        s.alphas = numbersOf(vm, v, 255);
        for (double& a : s.alphas)
            a = std::clamp(a, 0.0, 1.0);
        break;
    case Field::Ratios:
        s.ratios = numbersOf(vm, v, 255);
        for (double& r : s.ratios)
            r = std::clamp(r, 0.0, 255.0);
        break;
    case Field::Matrix:
        if (s.kind == FilterKind::ColorMatrix) {
            std::vector<double> m = numbersOf(vm, v, 20);
            // A short array is filled up with zeros, not with the identity: five numbers set the
            // first row and leave the other three rows at 0.
            m.resize(20, 0.0);
            s.matrix = std::move(m);
        } else {
            // Limited by the size at this moment: 3 by 3 reads up to nine numbers, and a size
            // still at 0 reads none. Changing matrixX or matrixY later neither trims nor extends
            // the stored numbers; toFilter fits them to the size.
            s.matrix = numbersOf(vm, v, size_t(s.matrixX) * size_t(s.matrixY));
        }
        break;
    case Field::MatrixX:
        s.matrixX = int(clampedNumber(vm.toInteger(v), 0, 15));
        break;
    case Field::MatrixY:
        s.matrixY = int(clampedNumber(vm.toInteger(v), 0, 15));
        break;
    case Field::Divisor:
        // Falls back to 1, the default divisor, where the other unbounded numbers fall back to 0.
        s.divisor = finiteOr(vm.toNumber(v), 1);
        break;
    case Field::Bias:
        s.bias = finiteOr(vm.toNumber(v), 0);
        break;
    case Field::PreserveAlpha:
        s.preserveAlpha = vm.toBoolean(v);
        break;
    case Field::Clamp:
        s.clamp = vm.toBoolean(v);
        break;
    }
}

// Counterpart of setField. It returns the stored value after clamping, so a script that sets blurX
// to 300 reads back 255.
Value getField(Vm& vm, const Settings& s, Field f)
{
    switch (f) {
    case Field::BlurX:
        return Value(s.blurX);
    case Field::BlurY:
        return Value(s.blurY);
    case Field::Quality:
        return Value(double(s.quality));
    case Field::Color:
        return Value(double(s.color));
    case Field::Alpha:
        return Value(s.alpha);
    case Field::Strength:
        return Value(s.strength);
    case Field::Inner:
        return Value(s.inner);
    case Field::Knockout:
        return Value(s.knockout);
    case Field::HideObject:
        return Value(s.hideObject);
    case Field::Distance:
        return Value(s.distance);
    case Field::Angle:
        return Value(s.angle);
    case Field::HighlightColor:
        return Value(double(s.highlightColor));
    case Field::HighlightAlpha:
        return Value(s.highlightAlpha);
    case Field::ShadowColor:
        return Value(double(s.shadowColor));
    case Field::ShadowAlpha:
        return Value(s.shadowAlpha);
    case Field::Type:
        return Value(vm.str(s.type));
    case Field::Colors:
        return arrayOf(vm, s.colors);
    case Field::Alphas:
        return arrayOf(vm, s.alphas);
    case Field::Ratios:
        return arrayOf(vm, s.ratios);
    case Field::Matrix:
        return arrayOf(vm, s.matrix);
    case Field::MatrixX:
        return Value(double(s.matrixX));
    case Field::MatrixY:
        return Value(double(s.matrixY));
    case Field::Divisor:
        return Value(s.divisor);
    case Field::Bias:
        return Value(s.bias);
    case Field::PreserveAlpha:
        return Value(s.preserveAlpha);
    case Field::Clamp:
        return Value(s.clamp);
    }
    return Value();
}

// The accessor functions carry the field they serve as a hidden number.
const QString kFieldKey = QStringLiteral("__field");

// One native getter and one native setter serve all the properties; the number that
// installFilterClasses stored on the called function tells which field is meant.
Field fieldOfCallee(Vm& vm, CallArgs& c)
{
    return Field(int(vm.toNumber(c.callee ? vm.get(c.callee, kFieldKey) : Value())));
}

// Gives undefined when `this` is no filter, as when a script reads blurX on the prototype itself,
// where the accessor lives. fieldSetter ignores the write in the same case.
Value fieldGetter(Vm& vm, CallArgs& c)
{
    auto* self = dynamic_cast<FilterObject*>(c.thisValue.object());
    return self ? getField(vm, self->settings, fieldOfCallee(vm, c)) : Value();
}

Value fieldSetter(Vm& vm, CallArgs& c)
{
    if (auto* self = dynamic_cast<FilterObject*>(c.thisValue.object()))
        setField(vm, self->settings, fieldOfCallee(vm, c), c.arg(0));
    return Value();
}

// The result points into the static table of filterClasses(), so it stays valid as long as the
// program runs.
const FilterClassInfo* classInfoOf(FilterKind kind)
{
    for (const FilterClassInfo& info : filterClasses())
        if (info.kind == kind)
            return &info;
    return nullptr;
}

// The prototypes of the classes, found again through flash.filters so that a movie that
// replaced a prototype gets its own.
Object* prototypeFor(Vm& vm, FilterKind kind)
{
    const FilterClassInfo* info = classInfoOf(kind);
    Object* flash = vm.get(vm.global(), QStringLiteral("flash")).object();
    Object* filters = flash ? vm.get(flash, QStringLiteral("filters")).object() : nullptr;
    // Each lookup depends on the one before it; as soon as one gives no object, the rest are
    // skipped and the plain object prototype is used in the end.
    Object* ctor = info && filters ? vm.get(filters, QLatin1String(info->name)).object() : nullptr;
    Object* proto = ctor ? vm.get(ctor, QStringLiteral("prototype")).object() : nullptr;
    return proto ? proto : vm.objectProto;
}

// For filters made by reading a clip's `filters`, where there is no called constructor to take the
// prototype from.
Object* newFilterObject(Vm& vm, const Settings& s) { return vm.heap().make<FilterObject>(prototypeFor(vm, s.kind), s); }

// The kind is a template argument because a native function receives only the machine and the
// call, so each class needs its own instantiation. The filter is a new object that is returned;
// `this` is not touched.
template <FilterKind Kind>
Value filterCtor(Vm& vm, CallArgs& c)
{
    Settings s = defaultsFor(Kind);
    if (const FilterClassInfo* info = classInfoOf(Kind)) {
        // The convolution's matrix is read after its size, whatever order the arguments come in.
        for (size_t i = 0; i < info->params.size() && i < c.count(); ++i)
            if (!c.arg(i).isUndefined())
                setField(vm, s, info->params[i], c.arg(i));
        // A convolution given a default colour but no alpha uses the colour opaque; with neither,
        // the default colour is transparent black.
        if (Kind == FilterKind::Convolution && c.count() == 8)
            s.alpha = 1;
    }
    // The called function's own prototype comes first; prototypeFor is the fallback when there is
    // none.
    Object* proto = c.callee ? vm.get(c.callee, QStringLiteral("prototype")).object() : nullptr;
    return Value(static_cast<Object*>(vm.heap().make<FilterObject>(proto ? proto : prototypeFor(vm, Kind), s)));
}

// Takes the prototype from the object itself instead of looking the class up, so a copy keeps
// whatever prototype its source has. Copying Settings copies the vectors too, which makes the two
// independent.
Value filterClone(Vm& vm, CallArgs& c)
{
    auto* self = dynamic_cast<FilterObject*>(c.thisValue.object());
    if (!self)
        return Value();
    return Value(static_cast<Object*>(vm.heap().make<FilterObject>(self->proto(), self->settings)));
}

// Rounds alpha to one of 256 steps: 0.5 gives 127.5, stored as 128, which alphaOf turns back into
// about 0.502.
QRgb withAlpha(uint32_t rgb, double alpha)
{
    return qRgba(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF), int(std::lround(alpha * 255)));
}

// Degrees in one radian, about 57.3: toFilter divides by it (45 degrees become about 0.785) and
// fromFilter multiplies.
constexpr double kDegrees = 180.0 / std::numbers::pi;

// Counts on the ranges set by setField, such as alpha in 0..1 and ratios in 0..255, and does not
// check them again. What a script sees and what is drawn must stay in step, so a change here
// usually needs its mirror in fromFilter.
Filter toFilter(const Settings& s)
{
    Filter f;
    f.kind = s.kind;
    f.blurX = s.blurX;
    f.blurY = s.blurY;
    f.passes = s.quality;
    f.strength = s.strength;
    f.knockout = s.knockout;
    f.distance = s.distance;
    f.angle = s.angle / kDegrees;
    switch (s.kind) {
    case FilterKind::DropShadow:
    case FilterKind::Glow:
        f.color = withAlpha(s.color, s.alpha);
        f.inner = s.inner;
        f.compositeSource = !(s.kind == FilterKind::DropShadow && s.hideObject);
        break;
    case FilterKind::Bevel:
    case FilterKind::GradientBevel:
    case FilterKind::GradientGlow:
        // Two flags hold three types: "inner" sets the first, "full" the second, and "outer"
        // leaves both false.
        f.inner = s.type == u"inner";
        f.onTop = s.type == u"full";
        f.highlight = withAlpha(s.highlightColor, s.highlightAlpha);
        f.color = withAlpha(s.shadowColor, s.shadowAlpha);
        // The shortest list decides the number of stops: three colours, two alphas and three
        // ratios give two stops. For a plain bevel the lists stay empty, as its class has no such
        // properties.
        for (size_t i = 0; i < std::min({s.colors.size(), s.alphas.size(), s.ratios.size()}); ++i)
            f.gradient.push_back({withAlpha(uint32_t(s.colors[i]), s.alphas[i]), uint8_t(std::lround(s.ratios[i]))});
        break;
    case FilterKind::Convolution:
        f.matrixX = s.matrixX;
        f.matrixY = s.matrixY;
        f.divisor = float(s.divisor);
        f.bias = float(s.bias);
        // The renderer's matrix gets exactly matrixX * matrixY entries whatever the script
        // supplied: five numbers for a 3 by 3 matrix leave the last four at 0, and surplus numbers
        // are dropped.
        f.matrix.assign(size_t(s.matrixX) * size_t(s.matrixY), 0.0f);
        for (size_t i = 0; i < f.matrix.size() && i < s.matrix.size(); ++i)
            f.matrix[i] = float(s.matrix[i]);
        f.defaultColor = withAlpha(s.color, s.alpha);
        f.clamp = s.clamp;
        f.preserveAlpha = s.preserveAlpha;
        break;
    case FilterKind::ColorMatrix:
        for (size_t i = 0; i < 20 && i < s.matrix.size(); ++i)
            f.colorMatrix[i] = float(s.matrix[i]);
        break;
    case FilterKind::Blur:
        break;
    }
    return f;
}

uint32_t rgbOf(QRgb c) { return c & 0xFFFFFF; }
double alphaOf(QRgb c) { return qAlpha(c) / 255.0; }

// Inverse of toFilter, used for filters that come from bytes. Colours are split again into 24-bit
// RGB and an alpha in 0..1, with the precision that the bytes kept.
Settings fromFilter(const Filter& f)
{
    Settings s = defaultsFor(f.kind);
    s.blurX = f.blurX;
    s.blurY = f.blurY;
    s.quality = f.passes;
    s.strength = f.strength;
    s.knockout = f.knockout;
    s.distance = f.distance;
    s.angle = f.angle * kDegrees;
    switch (f.kind) {
    case FilterKind::DropShadow:
    case FilterKind::Glow:
        s.color = rgbOf(f.color);
        s.alpha = alphaOf(f.color);
        s.inner = f.inner;
        s.hideObject = !f.compositeSource;
        break;
    case FilterKind::Bevel:
    case FilterKind::GradientBevel:
    case FilterKind::GradientGlow:
        // onTop is tested first, so "full" wins if both flags are set.
        s.type = f.onTop ? QStringLiteral("full") : f.inner ? QStringLiteral("inner") : QStringLiteral("outer");
        s.highlightColor = rgbOf(f.highlight);
        s.highlightAlpha = alphaOf(f.highlight);
        s.shadowColor = rgbOf(f.color);
        s.shadowAlpha = alphaOf(f.color);
        // Each stop feeds all three lists, so here they always have equal lengths.
        for (const FilterGradientStop& stop : f.gradient) {
            s.colors.push_back(double(rgbOf(stop.color)));
            s.alphas.push_back(alphaOf(stop.color));
            s.ratios.push_back(double(stop.ratio));
        }
        break;
    case FilterKind::Convolution:
        s.matrixX = f.matrixX;
        s.matrixY = f.matrixY;
        s.divisor = f.divisor;
        s.bias = f.bias;
        s.matrix.assign(f.matrix.begin(), f.matrix.end());
        s.color = rgbOf(f.defaultColor);
        s.alpha = alphaOf(f.defaultColor);
        s.clamp = f.clamp;
        s.preserveAlpha = f.preserveAlpha;
        break;
    case FilterKind::ColorMatrix:
        s.matrix.assign(f.colorMatrix.begin(), f.colorMatrix.end());
        break;
    case FilterKind::Blur:
        break;
    }
    return s;
}

// What `kept` points to behind its void type: the Settings of the filters that were encoded, in
// the same order.
struct ScriptFilterList {
    std::vector<Settings> settings;
};

} // namespace

// Builds BitmapFilter first, because the prototypes of the eight classes inherit from its
// prototype.
void installFilterClasses(Vm& vm, Object* filtersPackage)
{
    Object* baseProto = vm.newObject();
    NativeFunction* base = vm.newClass([](Vm&, CallArgs&) { return Value(); }, baseProto);
    vm.method(baseProto, QStringLiteral("clone"), filterClone);
    filtersPackage->define(QStringLiteral("BitmapFilter"), Value(static_cast<Object*>(base)), prop::DontEnum);

    static const std::pair<FilterKind, NativeFn> ctors[] = {
        {FilterKind::Blur, filterCtor<FilterKind::Blur>},
        {FilterKind::Glow, filterCtor<FilterKind::Glow>},
        {FilterKind::DropShadow, filterCtor<FilterKind::DropShadow>},
        {FilterKind::Bevel, filterCtor<FilterKind::Bevel>},
        {FilterKind::GradientGlow, filterCtor<FilterKind::GradientGlow>},
        {FilterKind::GradientBevel, filterCtor<FilterKind::GradientBevel>},
        {FilterKind::ColorMatrix, filterCtor<FilterKind::ColorMatrix>},
        {FilterKind::Convolution, filterCtor<FilterKind::Convolution>},
    };
    for (const auto& [kind, ctor] : ctors) {
        // Used below without a null test, so each kind listed in `ctors` needs an entry in
        // filterClasses().
        const FilterClassInfo* info = classInfoOf(kind);
        Object* proto = vm.newObject();
        proto->setProto(baseProto);
        NativeFunction* cls = vm.newClass(ctor, proto, true);
        vm.method(proto, QStringLiteral("clone"), filterClone);
        // Accessors sit on the prototype and find the settings through `this`. The field number
        // goes onto both functions before they are installed, since fieldOfCallee reads it at each
        // call.
        for (Field f : info->params) {
            NativeFunction* getter = vm.newNative(fieldGetter);
            NativeFunction* setter = vm.newNative(fieldSetter);
            getter->define(kFieldKey, Value(double(int(f))), prop::Hidden);
            setter->define(kFieldKey, Value(double(int(f))), prop::Hidden);
            proto->defineAccessor(QLatin1String(nameOf(f)), getter, setter, prop::DontDelete);
        }
        filtersPackage->define(QLatin1String(info->name), Value(static_cast<Object*>(cls)), prop::DontEnum);
    }
}

QByteArray filterListFromValue(Vm& vm, const Value& v, std::shared_ptr<const void>& kept)
{
    // Cleared before anything can return, so settings from an earlier assignment never stay beside
    // the new bytes.
    kept.reset();
    Object* array = v.object();
    if (!array)
        return {};
    auto list = std::make_shared<ScriptFilterList>();
    std::vector<Filter> filters;
    const double length = vm.toNumber(vm.get(array, QStringLiteral("length")));
    // The count of a FILTERLIST is one byte, hence at most 255. The limit applies to array
    // positions, not to filters found, so a filter at index 255 is not read even if earlier
    // elements were skipped.
    const size_t n = std::isfinite(length) && length > 0 ? std::min(size_t(length), size_t(255)) : 0;
    for (size_t i = 0; i < n; ++i) {
        auto* f = dynamic_cast<FilterObject*>(vm.get(array, QString::number(i)).object());
        if (!f)
            continue; // anything that is not a filter is left out
        // A copy, so changing the script's object afterwards does not reach the clip. Both lists
        // grow together and keep the same order.
        list->settings.push_back(f->settings);
        filters.push_back(toFilter(f->settings));
    }
    if (filters.empty())
        return {};
    // Set only when there is something to encode, so empty bytes go with an empty `kept`.
    kept = list;
    return encodeFilterList(filters);
}

// `kept` must be null or come from filterListFromValue: its type is erased, and the cast below
// trusts it to be a ScriptFilterList. When it is given, `bytes` is not looked at.
Value filterListToValue(Vm& vm, const QByteArray& bytes, const std::shared_ptr<const void>& kept)
{
    // Until newArray takes them over, the new objects are held only by this vector, which the
    // collector does not see; Heap::make itself never starts a collection.
    std::vector<Value> items;
    if (kept) {
        // What the script assigned, at full precision (the bytes round alphas and angles).
        for (const Settings& s : static_cast<const ScriptFilterList*>(kept.get())->settings)
            items.emplace_back(newFilterObject(vm, s));
    } else {
        for (const Filter& f : parseFilterList(bytes))
            items.emplace_back(newFilterObject(vm, fromFilter(f)));
    }
    return Value(vm.newArray(items));
}

} // namespace swf::avm1
