// Random curves for the curve editor's random button: twelve shape types
// over the curve's grid (steps, lines, smooth bends, segments, ramps, gates
// and chaos). The points are raw: the editor's sanitising puts them in shape.
#include "ui/modulation/QXVClickableWavetableComponent.h"

juce::Identifier curveRandomisationTypeKey(int nodeId)
{
    return juce::Identifier("CURVE_RANDOMIZATION_TYPE_NODEID" + juce::String(nodeId));
}

void QXVClickableWavetableComponent::randomiseCurve(int type)
{
    points.clear();
    if (wavetable == nullptr || wavetable->getHorizontalGridDivisions() < 0)
        return;
    auto random = randomSource ? randomSource() : juce::Random();
    const int di = horizontalDivisions();
    const int vi = verticalDivisions();
    const auto d = static_cast<float>(di);
    const auto v = static_cast<float>(vi);
    auto x = [d](int i) { return static_cast<float>(i) / d; };
    auto gridLevel = [&] { return static_cast<float>(random.nextInt(vi + 1)) / v; };
    auto add = [this](float px, float py) { insertSorted({px, py, px, py, 0}, false); };
    auto addWithControl = [this](float px, float py, float cx, float cy) {
        insertSorted({px, py, cx, cy, 0}, false);
    };

    switch (type)
    {
    case 0:
    case 1:
    {
        const float first = gridLevel();
        add(0.0f, first);
        add(x(1), first);
        float previous = first;
        for (int i = 1; i < di; ++i)
        {
            const float level = (type == 0 || random.nextBool()) ? gridLevel() : previous;
            add(x(i), level);
            add(x(i + 1), level);
            previous = level;
        }
        add(1.0f, first);
        break;
    }
    case 2:
    case 3:
    {
        const float first = gridLevel();
        add(0.0f, first);
        for (int i = 1; i < di; ++i)
        {
            const float level = gridLevel();
            if (type == 2 || random.nextBool())
                add(x(i), level);
        }
        add(1.0f, first);
        break;
    }
    case 4:
    {
        const bool m0 = random.nextBool();
        bool m = m0;
        float o = 0.0f, first = 0.5f;
        for (int i = 0; i <= di; ++i)
        {
            const float f = static_cast<float>(random.nextInt(vi + 1)) / v * 0.5f + 0.25f;
            const bool b = random.nextBool();
            const float g = (x(i) + o) / 2.0f;
            const float h = m ? 1.0f / d - g : g + 1.0f - 1.0f / d;
            bool made = false;
            if (i == 0)
            {
                addWithControl(0.0f, f, 0.5f / d, h);
                first = f;
                made = true;
            }
            else if (i == di)
            {
                addWithControl(1.0f, first, g, h);
                made = true;
            }
            else if (i == di - 1 ? m != m0 : b)
            {
                addWithControl(x(i), f, g, h);
                made = true;
            }
            if (made)
            {
                m = !m;
                o = i == 0 ? 0.0f : (i == di ? 1.0f : x(i));
            }
        }
        break;
    }
    case 5:
    {
        const float first = gridLevel();
        add(0.0f, first);
        for (int i = 1; i < di; ++i)
        {
            if (!random.nextBool())
                continue;
            const float level = gridLevel();
            add(x(i), level);
            add(x(i + 1), level);
        }
        add(1.0f, first);
        break;
    }
    case 6:
    case 7:
    case 8:
    case 9:
    {
        const bool sparse = type == 7 || type == 9;
        auto peak = [&]
        {
            float p = static_cast<float>(random.nextInt(vi)) / v;
            if (p > 0.5f)
            {
                const bool bottom = sparse ? random.nextInt(3) == 0 : random.nextBool();
                const int w = static_cast<int>(v + 1.0f / v);
                p = bottom ? 1.0f : static_cast<float>(random.nextInt(w)) / v;
            }
            return p;
        };
        if (type == 6 || type == 7)
        {
            const float p0 = peak();
            add(0.0f, 1.0f);
            addWithControl(0.0f, p0, 0.0f, 0.0f);
            for (int i = 1; i < di; ++i)
            {
                const float p = peak();
                if (type == 7 && !random.nextBool())
                    continue;
                add(x(i), 1.0f);
                addWithControl(x(i), p, 0.0f, 0.0f);
            }
            add(1.0f, 1.0f);
        }
        else if (type == 8)
        {
            for (int i = 1; i < di; ++i)
            {
                const float p = peak();
                add(x(i), 1.0f);
                add(x(i + 1), p);
            }
            add(1.0f, 1.0f);
        }
        else
        {
            add(0.0f, 1.0f);
            for (int i = 1; i < di; ++i)
            {
                const float p = peak();
                if (!random.nextBool())
                    continue;
                add(x(i), p);
                add(x(i), 1.0f);
            }
            add(1.0f, peak());
            add(1.0f, 1.0f);
        }
        break;
    }
    case 10:
    {
        auto gate = [&] { return random.nextBool() ? 1.0f : 0.0f; };
        const float first = gate();
        add(0.0f, first);
        add(x(1), first);
        for (int i = 1; i < di; ++i)
        {
            const float g = gate();
            add(x(i), g);
            add(x(i + 1), g);
        }
        add(1.0f, first);
        break;
    }
    case 11:
    {
        auto perturb = [&](float own) { return random.nextBool() ? own : (own + random.nextFloat()) / 2.0f; };
        const float first = gridLevel();
        gridLevel();
        random.nextFloat();
        // The first point's control is drawn but plays no part in the curve.
        const float unusedX = random.nextBool() ? 0.0f : random.nextFloat() * 0.5f;
        const float unusedY = random.nextBool() ? first : (first + random.nextFloat()) / 2.0f;
        addWithControl(0.0f, first, unusedX, unusedY);
        for (int i = 1; i < di; ++i)
        {
            const float level = gridLevel();
            const float second = gridLevel();
            const float u = random.nextFloat();
            if (random.nextBool())
                addWithControl(x(i), level, perturb(x(i)), perturb(level));
            if (random.nextBool())
                addWithControl(u, second, perturb(u), perturb(second));
        }
        gridLevel();
        gridLevel();
        random.nextFloat();
        addWithControl(1.0f, first, perturb(1.0f), perturb(first));
        break;
    }
    default:
        break;
    }
}
