#pragma once

#include <juce_core/juce_core.h>

// The signed-in account as the requests see it: whether someone is signed in,
// the access token of authenticated requests, and its renewal after the
// back-end refused a token. Tokens are secrets: they are never logged.
class QXVAccountServiceInterface
{
public:
    virtual ~QXVAccountServiceInterface() = default;

    virtual bool isSignedIn() = 0;
    // The present access token; empty when nobody is signed in.
    virtual juce::String getAccessToken() = 0;
    // Blocks for at most renewTimeoutMs (it may perform a request itself);
    // true when a new token is in force. Never on the message or audio thread.
    virtual bool renewAccessToken() = 0;

    static constexpr int renewTimeoutMs = 10000;
};
