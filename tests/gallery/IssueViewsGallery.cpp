#include "GalleryRender.h"
#include "IssueViewsSheets.h"

// The issue pop-up's default card (no server set, a failed check, an answered
// one), its notice, question and update cards, cards grown
// for long texts with paths, the cards of a damaged library after a repair
// stopped for room, of a preset it could not list and of no server set, a walkthrough
// step of each layout kind and the account view, each over an editor plate.
TEST(Gallery, IssueViews)
{
    using Content = tessaly::gallery::IssueViewsSheet::Content;
    const std::pair<Content, const char*> sheets[] = {
        {Content::defaultCard, "issue view default card"},
        {Content::defaultCardCouldNotCheck, "issue view default card could not check"},
        {Content::defaultCardUpToDate, "issue view default card up to date"},
        {Content::noticeCard, "issue view notice card"},
        {Content::questionCard, "issue view question card"},
        {Content::updateCard, "issue view update card"},
        {Content::supportFolderCard, "issue view support folder card"},
        {Content::writeAccessCard, "issue view write access card"},
        {Content::keptFilesCard, "issue view kept files card"},
        {Content::damagedLibraryCard, "issue view damaged library card"},
        {Content::presetNotListedCard, "issue view preset not listed card"},
        {Content::noServerCard, "issue view no server card"},
        {Content::factoryFolderCard, "issue view factory folder card"},
        {Content::walkthroughTitled, "walkthrough titled step"},
        {Content::walkthroughLogo, "walkthrough logo step"},
        {Content::walkthroughPlain, "walkthrough plain step"},
        {Content::accountView, "account view over the main view"}};
    for (const auto& [content, name] : sheets)
    {
        SCOPED_TRACE(name);
        GalleryInstance instance;
        tessaly::gallery::IssueViewsSheet sheet(&instance.processor, content);
        renderSheet(sheet, name);
    }
}
