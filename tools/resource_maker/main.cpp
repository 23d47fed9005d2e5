// tessaly_resource_maker: draws the PNG images of a recipe table (recipes.txt;
// the format is described at its top) with the framework's software renderer.
// The output depends only on the recipes: fixed seeds, no clock, and a file is
// written only when its bytes change, so an unchanged recipe leaves the file
// and its time stamp alone.
//
//   tessaly_resource_maker RECIPES FOLDER    writes every image into FOLDER

#include <juce_graphics/juce_graphics.h>

#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>

namespace
{
// One line of the table after parseLine. The values are still text here; they are checked when a
// drawing function reads them through Values. The line number counts from 1 and serves the error
// messages.
struct Recipe
{
    juce::String kind;
    juce::String fileName;
    int width = 0;
    int height = 0;
    std::map<juce::String, juce::String> values;
    int lineNumber = 0;
};

// Ends the run: main catches the exception, prints it and returns 1. Being noreturn, it may also
// stand as the last statement of a function that has to return a value, as in draw.
[[noreturn]] void fail(const Recipe& recipe, const juce::String& message)
{
    throw std::runtime_error(
        ("line " + juce::String(recipe.lineNumber) + " (" + recipe.fileName + "): " + message).toStdString());
}

// Reads a value and checks it, or gives the default when the recipe has none.
class Values
{
public:
    // Refuses unknown keys before anything is drawn, so a misspelt key is an error and does not
    // silently leave the default in force. A key that a drawing function reads must also be in its
    // list here, or no recipe could set it.
    Values(const Recipe& r, std::set<juce::String> allowedKeys) : recipe(r)
    {
        for (const auto& [key, value] : recipe.values)
            if (allowedKeys.count(key) == 0)
                fail(recipe, "the kind " + recipe.kind + " takes no value \"" + key + "\"");
    }

    // The range applies to a value from the recipe; the fallback is returned unchecked, so it has
    // to suit the caller by itself. Both limits are allowed values.
    double number(const char* key, double fallback, double lowest, double highest) const
    {
        const auto found = recipe.values.find(key);
        if (found == recipe.values.end())
            return fallback;
        const auto& text = found->second;
        // The empty text needs its own test, because containsOnly is true for it; "key=" in a
        // recipe gets here that way. An exponent such as 1e3 is refused for its letter.
        if (!text.containsOnly("0123456789.-") || text.isEmpty())
            fail(recipe, juce::String(key) + " is no number: " + text);
        const double value = text.getDoubleValue();
        if (value < lowest || value > highest)
            fail(recipe, juce::String(key) + " must lie between " + juce::String(lowest) + " and " +
                             juce::String(highest));
        return value;
    }

    juce::Colour colour(const char* key, juce::uint32 fallback) const
    {
        const auto found = recipe.values.find(key);
        if (found == recipe.values.end())
            return juce::Colour(fallback);
        auto text = found->second;
        // The length is part of the test: ten characters with the prefix 0x, or seven with the #.
        // A shorter form such as #fff is therefore refused.
        const bool argb = text.startsWithIgnoreCase("0x") && text.length() == 10;
        const bool rgb = text.startsWithChar('#') && text.length() == 7;
        const auto digits = text.substring(argb ? 2 : 1);
        if (!(argb || rgb) || !digits.containsOnly("0123456789abcdefABCDEF"))
            fail(recipe, juce::String(key) + " is no colour (0xAARRGGBB or #RRGGBB): " + text);
        const auto value = static_cast<juce::uint32>(digits.getHexValue64());
        // The # form carries no alpha and is made opaque: #8d7aff becomes 0xff8d7aff. The 0x form
        // keeps its own alpha, so 0x00000000 is fully clear.
        return juce::Colour(rgb ? (0xff000000u | value) : value);
    }

private:
    // A reference, so the recipe must outlive this object. The drawing functions keep theirs as a
    // local beside the recipe they were handed.
    const Recipe& recipe;
};

// Splits a line at blanks and checks its form, but not the kind or the keys, which are judged when
// the image is drawn. The first fault throws.
Recipe parseLine(const juce::String& line, int lineNumber)
{
    Recipe recipe;
    recipe.lineNumber = lineNumber;
    // The quote set is empty, so quotation marks do not group words and a value cannot hold a
    // blank. Runs of blanks leave empty tokens, which are dropped next.
    auto tokens = juce::StringArray::fromTokens(line, " \t", "");
    tokens.removeEmptyStrings();
    if (tokens.size() < 4)
    {
        // The message needs a name even for a short line: the second token if there is one, else
        // the first, else a question mark.
        recipe.fileName = tokens.isEmpty() ? juce::String("?") : tokens[tokens.size() > 1 ? 1 : 0];
        fail(recipe, "a recipe is <kind> <file name> <width> <height> [key=value ...]");
    }
    recipe.kind = tokens[0];
    recipe.fileName = tokens[1];
    // No slash or backslash gets through, so the image lands directly in the output folder. The
    // ending is compared with its case, so .PNG is refused.
    if (!recipe.fileName.endsWith(".png") ||
        !recipe.fileName.containsOnly("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_.-"))
        fail(recipe, "the file name must end in .png and hold only letters, digits, '_', '.' and '-'");
    // The digit test comes first and rules out signs and fractions, so -5 and 12.5 fail before a
    // number is read from them.
    for (int i : {2, 3})
        if (!tokens[i].containsOnly("0123456789") || tokens[i].getIntValue() < 1 ||
            tokens[i].getIntValue() > 4096)
            fail(recipe, "width and height are whole numbers from 1 to 4096");
    recipe.width = tokens[2].getIntValue();
    recipe.height = tokens[3].getIntValue();
    for (int i = 4; i < tokens.size(); ++i)
    {
        const auto equals = tokens[i].indexOfChar('=');
        // The index is -1 without an equals sign and 0 with an empty key, so both "radius" and
        // "=6" stop here.
        if (equals <= 0)
            fail(recipe, "expected key=value: " + tokens[i]);
        const auto key = tokens[i].substring(0, equals);
        if (recipe.values.count(key) != 0)
            fail(recipe, "the value \"" + key + "\" is given twice");
        // The split is at the first equals sign; later ones stay in the value, and "key=" stores
        // an empty text.
        recipe.values[key] = tokens[i].substring(equals + 1);
    }
    return recipe;
}

// Gives the recipes in the order of the table. A malformed line or a repeated file name throws, so
// the caller gets the whole table or none of it.
std::vector<Recipe> readRecipes(const juce::File& file)
{
    if (!file.existsAsFile())
        throw std::runtime_error(("no recipe table at " + file.getFullPathName()).toStdString());
    std::vector<Recipe> recipes;
    std::set<juce::String> names;
    const auto lines = juce::StringArray::fromLines(file.loadFileAsString());
    for (int i = 0; i < lines.size(); ++i)
    {
        // Trimmed first, so an indented # still marks a comment and a line of blanks counts as
        // empty.
        const auto line = lines[i].trim();
        if (line.isEmpty() || line.startsWithChar('#'))
            continue;
        auto recipe = parseLine(line, i + 1);
        // The insertion fails if the name is already there. Without this the later recipe would
        // overwrite the earlier image, and both would be written anew on each run.
        if (!names.insert(recipe.fileName).second)
            fail(recipe, "a second recipe for the same file");
        recipes.push_back(std::move(recipe));
    }
    return recipes;
}

// Seeded noise that lightens or darkens every painted pixel by up to the amount.
void addGrain(juce::Image& image, float amount, juce::int64 seed)
{
    juce::Random random(seed);
    const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readWrite);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            // Drawn before the alpha test, so clear pixels use up a number too and the grain at a
            // place does not depend on the shape painted. For example, a random 0.75 with an
            // amount of 0.2 gives an offset of 0.1, which brightens.
            const float offset = (random.nextFloat() * 2.0f - 1.0f) * amount;
            const auto colour = pixels.getPixelColour(x, y);
            if (colour.getAlpha() == 0)
                continue;
            // Both calls expect an amount that is not negative, hence the changed sign for
            // darkening.
            pixels.setPixelColour(x, y, offset >= 0.0f ? colour.brighter(offset) : colour.darker(-offset));
        }
}

// Paints in layers: the gradient, the grain over it, then the rim and the well. The last two come
// after the grain and so stay smooth.
juce::Image drawBackplate(const Recipe& recipe)
{
    const Values values(recipe, {"radius", "top", "bottom", "rim", "grain", "seed", "wellx", "welly", "wellw",
                                 "wellh", "well", "wellrim"});
    const auto radius = static_cast<float>(values.number("radius", 6.0, 0.0, 2048.0));
    const auto top = values.colour("top", 0xff282c33u);
    const auto bottom = values.colour("bottom", 0xff1c1f24u);
    const auto rim = values.colour("rim", 0xff353d47u);
    const auto grain = static_cast<float>(values.number("grain", 0.0, 0.0, 1.0));
    const auto seed = static_cast<juce::int64>(values.number("seed", 1.0, 0.0, 2147483647.0));

    // The image starts cleared, so the corners outside the rounded shape stay transparent and
    // addGrain skips them. Naming the software type keeps the platform's own renderer out of the
    // result.
    juce::Image image(juce::Image::ARGB, recipe.width, recipe.height, true, juce::SoftwareImageType());
    const auto bounds = image.getBounds().toFloat();
    {
        // This context lives in its own scope so that it is gone before addGrain works on the
        // pixels directly; a new one is made for the rim.
        juce::Graphics g(image);
        g.setGradientFill(juce::ColourGradient::vertical(top, 0.0f, bottom, bounds.getHeight()));
        g.fillRoundedRectangle(bounds, radius);
    }
    if (grain > 0.0f)
        addGrain(image, grain, seed);
    juce::Graphics g(image);
    g.setColour(rim);
    // A stroke lies half on each side of its path. Half a pixel of inset keeps the one pixel line
    // inside the image, and the corner shrinks with it, from 6 to 5.5 by default.
    g.drawRoundedRectangle(bounds.reduced(0.5f), juce::jmax(0.0f, radius - 0.5f), 1.0f);
    // An optional inset field (a text well) of half-height corners.
    const auto wellW = static_cast<float>(values.number("wellw", 0.0, 0.0, 8192.0));
    const auto wellH = static_cast<float>(values.number("wellh", 0.0, 0.0, 8192.0));
    // Both sizes default to 0, so there is no well unless the recipe gives both a width and a
    // height.
    if (wellW > 0.0f && wellH > 0.0f)
    {
        const juce::Rectangle<float> well(static_cast<float>(values.number("wellx", 0.0, 0.0, 8192.0)),
                                          static_cast<float>(values.number("welly", 0.0, 0.0, 8192.0)), wellW,
                                          wellH);
        g.setColour(values.colour("well", 0xff121418u));
        g.fillRoundedRectangle(well, wellH * 0.5f);
        g.setColour(values.colour("wellrim", 0xff434c5au));
        // The stroke is two pixels wide, so an inset of one puts its outer edge on the well's
        // edge. A well 20 high has corners of 10 and a stroke path with corners of 9.
        g.drawRoundedRectangle(well.reduced(1.0f), wellH * 0.5f - 1.0f, 2.0f);
    }
    return image;
}

// Stacks the frames of a turning arc from top to bottom. The recipe's height is that of one frame,
// so 8 frames of 32 make an image 256 high.
juce::Image drawFrameStrip(const Recipe& recipe)
{
    const Values values(recipe, {"frames", "background", "colour", "thickness"});
    // The cast drops a fraction, so 8.9 means 8 frames. The lower limit of 1 keeps the division by
    // the frame count valid.
    const int frames = static_cast<int>(values.number("frames", 8.0, 1.0, 256.0));
    const auto background = values.colour("background", 0x00000000u);
    const auto colour = values.colour("colour", 0xff8d7affu);
    const auto thickness = static_cast<float>(values.number("thickness", 2.0, 0.5, 64.0));
    // Tested before the image is allocated: 256 frames of 75 make exactly 19200 and pass, while
    // 256 of 76 make 19456 and fail.
    if (static_cast<juce::int64>(recipe.height) * frames > 19200)
        fail(recipe, "a strip may be at most 19200 pixels high");

    juce::Image image(juce::Image::ARGB, recipe.width, recipe.height * frames, true,
                      juce::SoftwareImageType());
    juce::Graphics g(image);
    const float w = static_cast<float>(recipe.width), h = static_cast<float>(recipe.height);
    // Takes off the whole thickness, not half, which leaves a margin: in a 32 pixel cell with a
    // stroke of 2 the radius is 14 and the stroke ends at 15 of 16. The minimum keeps the radius
    // positive for thick strokes.
    const float radius = juce::jmax(0.5f, juce::jmin(w, h) * 0.5f - thickness);
    for (int frame = 0; frame < frames; ++frame)
    {
        const float top = h * static_cast<float>(frame);
        g.setColour(background);
        g.fillRect(0.0f, top, w, h);
        // The turn is divided by the number of frames, so with 8 the last one starts at seven
        // eighths and the first follows without a repeated picture.
        const float start =
            juce::MathConstants<float>::twoPi * static_cast<float>(frame) / static_cast<float>(frames);
        juce::Path arc;
        // Angles run clockwise from twelve o'clock. The arc covers three quarters of a turn, with
        // its gap moving round from frame to frame.
        arc.addCentredArc(w * 0.5f, top + h * 0.5f, radius, radius, 0.0f, start,
                          start + juce::MathConstants<float>::pi * 1.5f, true);
        g.setColour(colour);
        g.strokePath(arc, juce::PathStrokeType(thickness, juce::PathStrokeType::curved,
                                               juce::PathStrokeType::rounded));
    }
    return image;
}

// Scatters translucent shapes over a gradient. One seeded generator supplies all the numbers, so
// the order of the calls below is part of the output, and reordering them changes existing images.
juce::Image drawPlaceholder(const Recipe& recipe)
{
    const Values values(recipe, {"top", "bottom", "motif", "shapes", "seed"});
    const auto top = values.colour("top", 0xff353d47u);
    const auto bottom = values.colour("bottom", 0xff1c1f24u);
    const auto motif = values.colour("motif", 0xff8d7affu);
    const int shapes = static_cast<int>(values.number("shapes", 12.0, 0.0, 1000.0));
    juce::Random random(static_cast<juce::int64>(values.number("seed", 1.0, 0.0, 2147483647.0)));

    juce::Image image(juce::Image::ARGB, recipe.width, recipe.height, true, juce::SoftwareImageType());
    juce::Graphics g(image);
    const float w = static_cast<float>(recipe.width), h = static_cast<float>(recipe.height);
    g.setGradientFill(juce::ColourGradient::vertical(top, 0.0f, bottom, h));
    g.fillAll();
    const float unit = juce::jmin(w, h);
    for (int i = 0; i < shapes; ++i)
    {
        // The kind, place, size, angle and alpha are drawn for each shape whatever its kind, six
        // numbers in all. Raising the shape count therefore adds shapes on top and leaves the
        // earlier ones unchanged.
        const int kind = random.nextInt(3);
        const float x = random.nextFloat() * w, y = random.nextFloat() * h;
        // From 0.08 to 0.38 of the shorter side: 8 to 38 pixels in an image of 100 by 200.
        const float size = unit * (0.08f + random.nextFloat() * 0.3f);
        const float angle = random.nextFloat() * juce::MathConstants<float>::twoPi;
        g.setColour(motif.withMultipliedAlpha(0.15f + random.nextFloat() * 0.35f));
        juce::Path shape;
        if (kind == 0)
            shape.addEllipse(x - size * 0.5f, y - size * 0.5f, size, size);
        else if (kind == 1)
            shape.addTriangle(x, y - size * 0.6f, x - size * 0.52f, y + size * 0.3f, x + size * 0.52f,
                              y + size * 0.3f);
        else
            shape.addRoundedRectangle(x - size * 0.6f, y - size * 0.08f, size * 1.2f, size * 0.16f,
                                      size * 0.08f);
        // The rotation is about the shape's own point, so it turns in place. Parts beyond the edge
        // are cut off.
        g.fillPath(shape, juce::AffineTransform::rotation(angle, x, y));
    }
    return image;
}

// The maker's mark on a transparent canvas: a ring open at the bottom
// around three rising bars, in one colour, centred and as large as fits.
juce::Image drawMark(const Recipe& recipe)
{
    const Values values(recipe, {"colour", "thickness"});
    const auto colour = values.colour("colour", 0xffe4e4ebu);
    const auto thickness = static_cast<float>(values.number("thickness", 6.0, 0.5, 64.0));

    juce::Image image(juce::Image::ARGB, recipe.width, recipe.height, true, juce::SoftwareImageType());
    juce::Graphics g(image);
    const float w = static_cast<float>(recipe.width), h = static_cast<float>(recipe.height);
    // Half the stroke lies outside the path, so the ring just touches the shorter side's edges: 64
    // pixels and a thickness of 6 give a radius of 29.
    const float radius = juce::jmax(0.5f, juce::jmin(w, h) * 0.5f - thickness * 0.5f);
    const float cx = w * 0.5f, cy = h * 0.5f;
    g.setColour(colour);
    juce::Path ring;
    // Clockwise from the top, the arc runs from 216 to 504 degrees. That is 288 degrees of ring,
    // with a gap of 72 centred on the bottom.
    ring.addCentredArc(cx, cy, radius, radius, 0.0f, juce::MathConstants<float>::pi * 1.2f,
                       juce::MathConstants<float>::pi * 2.8f, true);
    g.strokePath(
        ring, juce::PathStrokeType(thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    const float bar = thickness, gap = thickness * 0.8f;
    for (int i = 0; i < 3; ++i)
    {
        // The middle bar is centred on cx, the others one bar and one gap to either side: 10.8
        // pixels at a thickness of 6.
        const float x = cx + (static_cast<float>(i) - 1.0f) * (bar + gap) - bar * 0.5f;
        // Heights are 0.5, 0.75 and 1.0 of the radius. The y below subtracts the height from a
        // shared foot line, so the bars grow upwards.
        const float height = radius * (0.5f + 0.25f * static_cast<float>(i));
        g.fillRoundedRectangle(x, cy + radius * 0.45f - height, bar, height, bar * 0.5f);
    }
    return image;
}

// A small speaker: a cone and its box filled, and `waves` stroked arcs in
// front of it, in one colour on a clear ground.
juce::Image drawSpeaker(const Recipe& recipe)
{
    const Values values(recipe, {"colour", "waves", "thickness"});
    const auto colour = values.colour("colour", 0xffa6aec0u);
    const int waves = static_cast<int>(values.number("waves", 2.0, 0.0, 4.0));
    const auto thickness = static_cast<float>(values.number("thickness", 2.0, 0.5, 16.0));

    juce::Image image(juce::Image::ARGB, recipe.width, recipe.height, true, juce::SoftwareImageType());
    juce::Graphics g(image);
    const float w = static_cast<float>(recipe.width), h = static_cast<float>(recipe.height);
    const float mid = h * 0.5f;
    juce::Path body;
    // Half the box's height; the path goes clockwise from its top left corner. The box is 36
    // percent of the image high, and the cone opens to the full height at 45 percent of the width.
    body.startNewSubPath(0.0f, mid - h * 0.18f);
    body.lineTo(w * 0.2f, mid - h * 0.18f);
    body.lineTo(w * 0.45f, 0.0f);
    body.lineTo(w * 0.45f, h);
    body.lineTo(w * 0.2f, mid + h * 0.18f);
    body.lineTo(0.0f, mid + h * 0.18f);
    body.closeSubPath();
    g.setColour(colour);
    g.fillPath(body);
    for (int i = 0; i < waves; ++i)
    {
        // Divides the room right of the cone evenly. With a width of 100, a thickness of 2 and two
        // waves the radii are 26.5 and 53, so the outer stroke ends at 99. With no waves the loop
        // does not run, and nothing is divided by zero.
        const float radius = (w * 0.55f - thickness) * static_cast<float>(i + 1) / static_cast<float>(waves);
        juce::Path arc;
        // The arcs are slightly taller than wide, but the height is capped so that the stroke
        // stays within the image.
        arc.addCentredArc(w * 0.45f, mid, radius, juce::jmin(radius * 1.1f, mid - thickness * 0.5f), 0.0f,
                          juce::MathConstants<float>::pi * 0.2f, juce::MathConstants<float>::pi * 0.8f, true);
        g.strokePath(arc, juce::PathStrokeType(thickness, juce::PathStrokeType::curved,
                                               juce::PathStrokeType::rounded));
    }
    return image;
}

// Chooses the drawing function by the exact, case-sensitive kind. A new kind needs a branch here
// and its name in the message below.
juce::Image draw(const Recipe& recipe)
{
    if (recipe.kind == "backplate")
        return drawBackplate(recipe);
    if (recipe.kind == "strip")
        return drawFrameStrip(recipe);
    if (recipe.kind == "placeholder")
        return drawPlaceholder(recipe);
    if (recipe.kind == "speaker")
        return drawSpeaker(recipe);
    if (recipe.kind == "mark")
        return drawMark(recipe);
    fail(recipe, "unknown kind \"" + recipe.kind + "\" (backplate, strip, placeholder, speaker or mark)");
}

// Writes the bytes under a temporary name and renames them into place, unless
// the file holds them already. Returns true when the file was written.
bool writeIfChanged(const juce::File& file, const juce::MemoryBlock& bytes)
{
    juce::MemoryBlock existing;
    // A file that exists but cannot be read counts as changed, so the write is tried.
    if (file.existsAsFile() && file.loadFileAsData(existing) && existing == bytes)
        return false;
    // A sibling, so the rename stays within one folder: a.png is first written as .a.png.part.
    const auto temporary = file.getSiblingFile("." + file.getFileName() + ".part");
    if (!temporary.replaceWithData(bytes.getData(), bytes.getSize()) || !temporary.moveFileTo(file))
    {
        temporary.deleteFile();
        throw std::runtime_error(("cannot write " + file.getFullPathName()).toStdString());
    }
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: tessaly_resource_maker RECIPES FOLDER\n";
        return 2;
    }
    // The typeface cache and the other framework singletons the drawing made
    // go before the statics that hold them.
    struct Shutdown
    {
        // Declared outside the try block, so it runs after the images in there are gone, on
        // success as on failure.
        ~Shutdown() { juce::DeletedAtShutdown::deleteAll(); }
    } shutdown;
    try
    {
        const juce::File recipesFile(juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]));
        const juce::File folder(juce::File::getCurrentWorkingDirectory().getChildFile(argv[2]));
        // The whole table is parsed before the folder is made, so a malformed line leaves nothing
        // behind. A wrong kind or key shows up later, when images from earlier recipes may already
        // be written.
        const auto recipes = readRecipes(recipesFile);
        if (!folder.createDirectory())
            throw std::runtime_error(("cannot make the folder " + folder.getFullPathName()).toStdString());
        int written = 0;
        for (const auto& recipe : recipes)
        {
            const auto image = draw(recipe);
            juce::MemoryOutputStream png;
            juce::PNGImageFormat format;
            if (!format.writeImageToStream(image, png))
                fail(recipe, "the image could not be encoded");
            written += writeIfChanged(folder.getChildFile(recipe.fileName), png.getMemoryBlock()) ? 1 : 0;
        }
        std::cout << recipes.size() << " image(s), " << written << " written\n";
        return 0;
    }
    catch (const std::exception& error)
    {
        std::cerr << "tessaly_resource_maker: " << error.what() << "\n";
        return 1;
    }
}
