#pragma once

// A private member of a framework class, for the few that have no public way
// in and must be reached (a listener to remove, a timer to slow). An explicit
// instantiation may name private members, since access is not checked there;
// the friend function it defines hands out the member pointer, found through
// the tag's base. No type is named, so a member of a private type works too.
//
//   struct ListenerTag : qxv::PrivateMemberTag<ListenerTag> {};
//   template struct qxv::PrivateMember<ListenerTag, &Class::listener>;
//   object.*privateMember(ListenerTag{})
//
// A tag per member, in an unnamed namespace. Any thread (a compile-time device).
namespace qxv
{
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-template-friend" // the one function per tag is the point
#endif
template <typename Tag> struct PrivateMemberTag
{
    friend auto privateMember(Tag);
};
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

template <typename Tag, auto Member> struct PrivateMember
{
    friend auto privateMember(Tag) { return Member; }
};
} // namespace qxv
