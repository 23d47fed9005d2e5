#pragma once

// What the graph knows of a node kind, by type number. The records are the
// nodes layer's (one per kind, beside the class they describe); that layer
// installs its catalogue, so the graph names no node class.
struct QXVGraphNodeKind
{
    int nodeType = -1;
    // Rows of a node's parameter handler, and how many modules of the engine are of this kind.
    int parameterRows = 0;
    int instances = 0;
    // A modulator that the voices advance only while its output feeds the synth node.
    bool advancesOnlyWhileFeedingSynth = false;
};

class QXVNodeKindCatalogue
{
public:
    virtual ~QXVNodeKindCatalogue() = default;

    virtual int getNumKinds() const noexcept = 0;
    // The record of a type number, null outside 0 to getNumKinds() - 1.
    virtual const QXVGraphNodeKind* findKind(int nodeType) const noexcept = 0;

    // The catalogue node bases are made from; it lives as long as the program.
    static void install(const QXVNodeKindCatalogue* catalogue) noexcept;
    // Null until one is installed.
    static const QXVNodeKindCatalogue* getInstalled() noexcept;
};
