#include "QXVDatabaseAdminTexts.h"

// clang-format off
namespace QXVDatabaseAdminTexts
{
// The preset tags of the factory vocabulary.
const char* const FACTORY_TAGS_JSON = R"json([
  {
    "id": "6d090e9c-e124-4dd4-b51a-974a74e78bae",
    "name": "Arpeggiation",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetArticulation"
  },
  {
    "id": "8ed9bd60-239f-4c71-a9c1-68235a8253fe",
    "name": "Bright",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetFeel"
  },
  {
    "id": "e9c76c77-ef06-47a8-beac-07eb2c789c5c",
    "name": "Ambient",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetGenre"
  },
  {
    "id": "c7c51194-8392-4ea4-a9f9-738e7a6e2d30",
    "name": "Drum",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentCategory"
  },
  {
    "id": "58a29c97-cbbd-4676-b874-450ad6585bc6",
    "name": "Ambience",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "652a693d-f2fb-43d0-9c3e-d82bbd91069e",
    "name": "Loop",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetType"
  },
  {
    "id": "9f0eda8b-106e-4560-be01-fe43ead21d31",
    "name": "Abstract",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetMiscellaneous"
  },
  {
    "id": "9805366c-dc6a-4bc3-9852-94f496fc4d0b",
    "name": "Bowed",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetArticulation"
  },
  {
    "id": "07b7e46c-678e-49b7-8c3f-9de678e79c80",
    "name": "Clean",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetFeel"
  },
  {
    "id": "0a8088dd-b9f6-47e2-acf8-06aa56cb3bed",
    "name": "Cinematic",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetGenre"
  },
  {
    "id": "185c1f90-6e6c-4831-a1d8-0188a85315ec",
    "name": "Instrument",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentCategory"
  },
  {
    "id": "d2a6b931-8a22-4abb-bceb-264aee764c70",
    "name": "Transition",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "e9fcf26c-f361-4ef4-a017-bd39c10dd037",
    "name": "One-Shot",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetType"
  },
  {
    "id": "cf50441b-f278-4775-9fc7-407fab3bf3a9",
    "name": "Air",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetMiscellaneous"
  },
  {
    "id": "514c3cf4-82da-489b-86ff-7d3fb5ee0fc7",
    "name": "Chaotic",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetArticulation"
  },
  {
    "id": "b87df9e0-2375-418e-986f-d29860ad0ec7",
    "name": "Dark",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetFeel"
  },
  {
    "id": "89f021a9-32c8-4a08-88f4-e701b03fbb79",
    "name": "DNB",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetGenre"
  },
  {
    "id": "35aed1cf-97c2-4d92-b752-b7ca047824ae",
    "name": "SFX",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentCategory"
  },
  {
    "id": "3d427626-297e-4fbc-aed3-74b86e9437db",
    "name": "Beat",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "98646193-f2ce-4ab7-b032-494a281becbd",
    "name": "Amp",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetMiscellaneous"
  },
  {
    "id": "9e846cae-af91-4b58-a80f-af498a85dfc4",
    "name": "Evolving",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetArticulation"
  },
  {
    "id": "039480a6-461c-47fb-a42f-965a46beafc3",
    "name": "Deep",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetFeel"
  },
  {
    "id": "718439c5-569c-4310-86eb-6f628c08725e",
    "name": "Downtempo",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetGenre"
  },
  {
    "id": "34027ea5-9241-4f45-9675-d4b792d49dc5",
    "name": "Vocal",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentCategory"
  },
  {
    "id": "2c9a18ac-5c9f-4183-8929-606ed795cbf6",
    "name": "Clap",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "200101e8-67bd-454d-bc2f-0f7ceaa7fa1d",
    "name": "Atonal",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetMiscellaneous"
  },
  {
    "id": "5f704521-347e-4985-ad4b-c004e2c2434f",
    "name": "Melodic",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetArticulation"
  },
  {
    "id": "3f5b49da-8aad-4f3c-bcab-a9dba9ec8241",
    "name": "Distorted",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetFeel"
  },
  {
    "id": "83fee69a-d41c-4212-80bd-62e7cf58b79e",
    "name": "Garage",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetGenre"
  },
  {
    "id": "80498814-9551-4445-844e-a2a9f819962e",
    "name": "Atmosphere",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentCategory"
  },
  {
    "id": "e786f1b4-4b4b-440c-ba57-a48088ca8c82",
    "name": "DownSweep",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "0db4e7b0-1122-4851-805c-e4a8934fe170",
    "name": "Delayed",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetMiscellaneous"
  },
  {
    "id": "7fc63fe3-74f0-4b7e-a809-de9779822598",
    "name": "Long",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetArticulation"
  },
  {
    "id": "f0df4dc1-f254-4a68-bd06-dffea2707d7e",
    "name": "Eerie",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetFeel"
  },
  {
    "id": "e1aa20fd-61dc-458a-8430-09111313d0d2",
    "name": "House",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetGenre"
  },
  {
    "id": "4dc8c080-755c-48b8-af64-a7cf8037f40b",
    "name": "Bass",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentCategory"
  },
  {
    "id": "475a2f23-9ba1-497b-b2bb-d3163a7bd646",
    "name": "Bell",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "9df705e8-d334-43b0-bf29-7bcabcbc39a9",
    "name": "Detuned",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetMiscellaneous"
  },
  {
    "id": "ff59a0cc-9bfb-45a4-bb29-aae38f6f1c7d",
    "name": "Portamento",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetArticulation"
  },
  {
    "id": "17123027-b84e-45f8-9b2b-7914687a0748",
    "name": "Heavy",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetFeel"
  },
  {
    "id": "1d4c28d7-30dc-4cc3-a95f-8ce5790296f5",
    "name": "IDM",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetGenre"
  },
  {
    "id": "ef551501-1a8c-46fb-b7f8-8bf6264a4832",
    "name": "Pad",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentCategory"
  },
  {
    "id": "9f384a68-0a4d-4327-8f01-65ae24ebd837",
    "name": "Guitar",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "d737648c-f28e-43d8-a2c4-f17deb27e9ec",
    "name": "Dissonant",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetMiscellaneous"
  },
  {
    "id": "82d6084c-f335-4389-93ef-3e971c3ecd20",
    "name": "Pulsating",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetArticulation"
  },
  {
    "id": "cf7f43eb-cda7-45b9-ab3a-56eb0b04f95b",
    "name": "Intense",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetFeel"
  },
  {
    "id": "9df50305-a114-4269-8283-17d5a327a26b",
    "name": "Orchestral",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetGenre"
  },
  {
    "id": "d3a85f5d-fd89-4c12-b400-81a3e4db85d7",
    "name": "Lead",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentCategory"
  },
  {
    "id": "7f9d3921-b311-488a-bf3d-1cdd3e3a8c7f",
    "name": "Cymbal",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "a793a5e9-44e5-419b-b93c-eff6641d7bea",
    "name": "Drone",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetMiscellaneous"
  },
  {
    "id": "632be8d7-d73f-4ed0-8bc6-30e52f94a110",
    "name": "Rhythmic",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetArticulation"
  },
  {
    "id": "f6d9205f-f554-4183-8c7f-7eb75ed6b556",
    "name": "Soft",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetFeel"
  },
  {
    "id": "7e5154a2-a221-492d-808f-3ba033430c72",
    "name": "Pop",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetGenre"
  },
  {
    "id": "06f63767-c7f0-4693-a7dc-f1bcad163b2d",
    "name": "Impact",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "efef78e6-38ec-4c24-9a75-4fdfba4ba9d3",
    "name": "Dry",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetMiscellaneous"
  },
  {
    "id": "d1b7d530-7508-4a64-bb13-0b4e4664b45f",
    "name": "Sequence",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetArticulation"
  },
  {
    "id": "932215ae-3527-41b1-a17f-1e0684581c98",
    "name": "Spacious",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetFeel"
  },
  {
    "id": "7f93a4ce-98f2-4a1f-9e11-96ba9045ed55",
    "name": "Techno",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetGenre"
  },
  {
    "id": "60dea333-54cc-4377-9ec5-7db3ab2235d1",
    "name": "Keys",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "d6a0899e-3218-4c79-b33c-edd0a2b65649",
    "name": "Crackle",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetMiscellaneous"
  },
  {
    "id": "e67e1529-f4be-4861-8efb-2367bec43d2d",
    "name": "Short",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetArticulation"
  },
  {
    "id": "3f351e4e-2d05-4210-8289-881b5e09c872",
    "name": "Subtle",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetFeel"
  },
  {
    "id": "34bd3618-851a-4b46-84f7-041228966564",
    "name": "Trap",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetGenre"
  },
  {
    "id": "048de85a-a7ec-4a9f-aa9b-a63db54f9084",
    "name": "Kick",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "25315fb8-919b-49b9-8551-773267b93c89",
    "name": "Flanged",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetMiscellaneous"
  },
  {
    "id": "3b32064a-1e53-4113-96f7-67f35c554a3c",
    "name": "Static",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetArticulation"
  },
  {
    "id": "71d0cf84-976d-41c8-b7b1-8863a6a95bfd",
    "name": "Retro",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetFeel"
  },
  {
    "id": "dacac75d-4f70-4fe4-8394-e8283b7e27c6",
    "name": "Hip Hop",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetGenre"
  },
  {
    "id": "331bc7af-09ff-47bf-89e0-81f6083f7f7d",
    "name": "Male",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "6d697b3f-a8a0-48af-9b99-d66b7f1e422f",
    "name": "Formant",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetMiscellaneous"
  },
  {
    "id": "bc58d422-c6f2-4d42-b95b-a70c7c78aaa7",
    "name": "Strike",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetArticulation"
  },
  {
    "id": "4edf8bd3-9ce2-4d5d-96a8-23469dfa8173",
    "name": "Warm",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetFeel"
  },
  {
    "id": "cd016c4f-c7bf-42f8-afe0-ba17893a3a04",
    "name": "Sci Fi",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetGenre"
  },
  {
    "id": "a81ef70f-24c0-43be-a455-6a28cf29df66",
    "name": "Hi Hat",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "de4b456a-3883-4291-9037-5ca0a664d543",
    "name": "Futuristic",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetMiscellaneous"
  },
  {
    "id": "18326b56-78bf-4e77-bc02-5461e01bb9c6",
    "name": "Strum",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetArticulation"
  },
  {
    "id": "c2dc4010-0763-405c-ad99-4de022ab5a68",
    "name": "Lo-Fi",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetFeel"
  },
  {
    "id": "c660c8a5-171a-44be-ba3b-76c89aa2dd9a",
    "name": "Dubstep",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetGenre"
  },
  {
    "id": "ca55bd11-417f-4448-8a94-87daef370011",
    "name": "Female",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "3887d925-668b-400e-8737-c16c42ef02d0",
    "name": "Glitch",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetMiscellaneous"
  },
  {
    "id": "fe33e329-da29-48de-8564-d3e9b24213b5",
    "name": "Fast Attack",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetArticulation"
  },
  {
    "id": "c0f0653e-a706-4138-a26b-c54c24798278",
    "name": "Bass Heavy",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetFeel"
  },
  {
    "id": "af5a47f3-5224-432d-a4c8-1a6c415ee9b2",
    "name": "Flyby",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "b42d724a-9b45-40c2-bee5-0b54937f79e6",
    "name": "Granular",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetMiscellaneous"
  },
  {
    "id": "fab1b6d0-6c9c-41fc-8162-659ad5205558",
    "name": "Slow Attack",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetArticulation"
  },
  {
    "id": "5e7fb742-9c6a-4795-bde3-932fa2710c9c",
    "name": "Gritty",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetFeel"
  },
  {
    "id": "205ff0ae-f37c-4253-8e8b-c8a8712971d3",
    "name": "Noise",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "0e65dea0-10ec-49e6-b2d0-4783cb2c6860",
    "name": "Growl",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetMiscellaneous"
  },
  {
    "id": "1b89b32a-b337-4cbf-909b-0ad4f1319397",
    "name": "Forte",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetArticulation"
  },
  {
    "id": "7d2ad987-1012-4f2c-a019-3a009ae33577",
    "name": "Ethereal",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetFeel"
  },
  {
    "id": "b8f34885-c754-4ce6-a142-5d049b747130",
    "name": "Percussion",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "3486218b-96ba-40d8-9ff8-3297426979b6",
    "name": "Harmonized",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetMiscellaneous"
  },
  {
    "id": "71c9728f-664a-456e-b73e-6120319712ae",
    "name": "Poly Notes",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetArticulation"
  },
  {
    "id": "6e1c314a-d05f-4f83-a2bb-a349965ea977",
    "name": "Lush",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetFeel"
  },
  {
    "id": "62790c0e-8fce-48b9-b1bf-811a4720cf75",
    "name": "Piano",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "834127fc-f6f1-4b31-8aa6-43672fc93770",
    "name": "Hit",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetMiscellaneous"
  },
  {
    "id": "76d40e6c-145c-42fb-8e18-504a51a5f9c1",
    "name": "Short Glide",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetArticulation"
  },
  {
    "id": "ce4b9682-72ae-4e5e-b5b5-c8f8128269f4",
    "name": "Shimmer",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetFeel"
  },
  {
    "id": "ecf18996-7584-4238-84ec-e8ae6a88a59f",
    "name": "Pluck",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "e5c2a0c3-ec82-4fd6-9f01-5494dc263156",
    "name": "Liquid",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetMiscellaneous"
  },
  {
    "id": "84732dcf-9e9f-44da-85ad-c2cd151e9c32",
    "name": "Long Glide",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetArticulation"
  },
  {
    "id": "5fa4b075-8912-40af-bb68-9fdae2398cb6",
    "name": "Emotive",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetFeel"
  },
  {
    "id": "e9845533-f844-4c4b-89f8-e2b835dc543b",
    "name": "Rimshot",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "b089d685-33b5-49e4-9755-e000b76372d9",
    "name": "Major Key",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetMiscellaneous"
  },
  {
    "id": "a706d62f-9032-48bd-a349-43a3511d15f8",
    "name": "Arpeggiator",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetArticulation"
  },
  {
    "id": "aa97c38e-b675-4133-b907-4583fb7e9639",
    "name": "Mellow",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetFeel"
  },
  {
    "id": "25814667-4437-48ff-8a35-4c12ed1aa4f0",
    "name": "Riser",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "4502e0e4-7f0e-415d-b3e4-4777f2065be7",
    "name": "Bass Stab",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetMiscellaneous"
  },
  {
    "id": "ac6cd5cb-99e2-408c-8a58-307ed44b7711",
    "name": "Mod Wheel",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetArticulation"
  },
  {
    "id": "c6489856-334d-430f-b7a8-2324b5aa7f5c",
    "name": "Hypnotic",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetFeel"
  },
  {
    "id": "0775c44d-2b42-4a85-80ac-74ec1c2b8df4",
    "name": "Shaker",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "b8878104-83be-4ad2-9310-f8b5acee9074",
    "name": "Bit Crushed",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetMiscellaneous"
  },
  {
    "id": "c9fb5694-e7e1-4a19-b58b-50285c3f4130",
    "name": "FM",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetArticulation"
  },
  {
    "id": "c8c042b1-c491-487f-bf07-fdd2562f27e4",
    "name": "Lively",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetFeel"
  },
  {
    "id": "93c89b53-cea8-4693-84b4-aff88b615f20",
    "name": "Snare",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "156ce7b9-f4b0-4f91-990f-a9d06ec666ad",
    "name": "Closed Hat",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetMiscellaneous"
  },
  {
    "id": "14a60d2b-8888-495f-a842-eb4b023da1ad",
    "name": "AM",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetArticulation"
  },
  {
    "id": "e864bf32-e650-407c-971a-7820f7289418",
    "name": "Tranquil",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetFeel"
  },
  {
    "id": "daf9b60d-29cd-4826-84da-01aef4ea5d08",
    "name": "Stab",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "44a88f77-1f71-4eb6-a05c-79b5a2db8c14",
    "name": "Hi Freq",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetMiscellaneous"
  },
  {
    "id": "daca2368-dcd4-43fb-b2f3-32a2131daa20",
    "name": "Long Release",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetArticulation"
  },
  {
    "id": "f24c0d8c-eece-4fea-98a1-e2bbce2aebde",
    "name": "Strings",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "77dcfc7f-faed-4517-9a22-df9cb5d0b114",
    "name": "Long Decay",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetMiscellaneous"
  },
  {
    "id": "068b5148-a246-4d94-8996-9621d6b9060b",
    "name": "Chord",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetArticulation"
  },
  {
    "id": "aaa55f02-47af-464b-9a00-c359ad4bd594",
    "name": "Sub",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "fd533ebd-4422-4f7e-a33a-cfd55f282681",
    "name": "Low Freq",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetMiscellaneous"
  },
  {
    "id": "b4be49b5-1187-4116-9a75-41dda7cf409e",
    "name": "Medium Glide",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetArticulation"
  },
  {
    "id": "dcaf9b53-42b6-4e47-8baf-f73d5958e6a0",
    "name": "Swell",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "bc0a664c-4aa2-422c-ab1c-0edf1e2b244b",
    "name": "Mechanical",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetMiscellaneous"
  },
  {
    "id": "0f50c6de-329d-456f-aa4f-ed680dd41592",
    "name": "Key Expressive",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetArticulation"
  },
  {
    "id": "f95c026e-13b5-4e6b-8af1-294e5bd60665",
    "name": "Texture",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "507b524e-8b91-44f3-9568-95b576990116",
    "name": "Phased",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetMiscellaneous"
  },
  {
    "id": "91a99d06-603f-463a-8051-daf7c1f84362",
    "name": "808",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "306413cf-2953-43ef-ab2f-8a4bba0005f8",
    "name": "Punchy",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetMiscellaneous"
  },
  {
    "id": "20e1ab90-617f-4b47-8791-3d9820775a86",
    "name": "Sound Effect",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "03ace683-0582-4556-b81b-4e6d01434678",
    "name": "UI",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetMiscellaneous"
  },
  {
    "id": "9fa153eb-8fff-4bd8-ad4a-039d7edcff5d",
    "name": "Reese Bass",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "f359f6d0-5b4f-4114-9b56-5c42903b17c0",
    "name": "Whoosh",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetMiscellaneous"
  },
  {
    "id": "4b1a177b-598b-4e0c-a3b0-4ec0de99d379",
    "name": "Vocal Chop",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "89bbefc4-efd1-44ec-8fef-88cf762fc5b7",
    "name": "Open Hat",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetMiscellaneous"
  },
  {
    "id": "330351f6-4c69-48a1-a1d1-eee0e678b12f",
    "name": "Foley",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "0f54677f-facb-4f60-8110-445bf9c4a146",
    "name": "Metal",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetMiscellaneous"
  },
  {
    "id": "a2e9091b-e6d8-49db-9dd8-3401f8103dc4",
    "name": "Gritty Bass",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "6c3a7729-b7d4-42f0-93ba-4fb4565c25cb",
    "name": "Noisy",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetMiscellaneous"
  },
  {
    "id": "fcda5331-4557-4d48-ab9f-775ea198fd30",
    "name": "Wobble Bass",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "9c87ec31-7681-492a-9379-dd2e118d7b99",
    "name": "Resonant",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetMiscellaneous"
  },
  {
    "id": "c21cd19f-16f4-4dbc-997c-8a1805533687",
    "name": "Growl Bass",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "2e1f2de3-1df8-43ec-8157-5b94ba3cf811",
    "name": "Feedback",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetMiscellaneous"
  },
  {
    "id": "0675a351-5f49-4e2b-8ed8-b298ee7f4285",
    "name": "Neuro Bass",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "f09d696f-37d5-4513-b3ec-32ecf5049ac1",
    "name": "Robotic",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetMiscellaneous"
  },
  {
    "id": "6606239a-f37d-4448-b47f-d8240f73d433",
    "name": "Pluck Bass",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "e56a3dcf-a9a4-44dc-93dd-ab6ed2e6f545",
    "name": "Shuffle",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetMiscellaneous"
  },
  {
    "id": "5f0ca079-57f6-45c3-a81a-62e2140ea98f",
    "name": "FM Bass",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "d10be4a4-a906-415a-83f8-2c91d4202766",
    "name": "Snap",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetMiscellaneous"
  },
  {
    "id": "87fdf72e-833a-497a-83de-e9520e066f51",
    "name": "Dub Bass",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "de60c289-e72a-45aa-9ff6-44fde934823c",
    "name": "Short Decay",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetMiscellaneous"
  },
  {
    "id": "b5fb3ed4-20e1-4f5d-a982-ed7a3302b9b4",
    "name": "Acid Bass",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "d6f57e53-a7fc-4c05-8bfe-72c3eeec33c3",
    "name": "Synth Noise",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetMiscellaneous"
  },
  {
    "id": "bf0564ea-80f4-4f3e-949f-41f96c2b973a",
    "name": "Laser Bass",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "f19b9974-9c0a-4210-91f9-43bd66e13aef",
    "name": "Organic",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetMiscellaneous"
  },
  {
    "id": "9c28fc7d-4fb9-465e-922c-81893e7b388b",
    "name": "Saw Bass",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "695e7584-cd29-49d8-9981-c8e35d7e552d",
    "name": "Stutter",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetMiscellaneous"
  },
  {
    "id": "777c6da8-3ab3-4cf3-94bb-9002a59e6683",
    "name": "Square Bass",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "90a2fd46-b573-4ad0-9cbc-d3db021d046f",
    "name": "Warble",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetMiscellaneous"
  },
  {
    "id": "3d9088f8-4058-4b7c-9b62-bdded970ca47",
    "name": "String Pad",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "aeeb933d-90ac-44b1-8e3c-ba21e1564216",
    "name": "Wide",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetMiscellaneous"
  },
  {
    "id": "7085f588-367d-4c60-b7a8-50a8bf190e6d",
    "name": "Drone Pad",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "b7f72eac-bead-40b4-86cb-a2045ea7d2c7",
    "name": "Minor Key",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetMiscellaneous"
  },
  {
    "id": "0966a4c5-ff0a-4182-a05c-2a5d25da0410",
    "name": "Analog Pad",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "b83c18d6-c98f-41c7-bcba-8e161499fddd",
    "name": "Polyphonic",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetMiscellaneous"
  },
  {
    "id": "78f37ac0-7a53-40dd-8ff5-4bf1e7d9aeca",
    "name": "Granular Pad",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "8b4e598c-4fcc-4327-9545-c79b647df7d0",
    "name": "Reversed",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetMiscellaneous"
  },
  {
    "id": "daeb836e-7c54-42a2-83b4-73716b8ccfc4",
    "name": "Ambient Pad",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "d57f5a55-c243-4a1e-82e7-ac7cb9f640f6",
    "name": "Snappy",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetMiscellaneous"
  },
  {
    "id": "c0ce393f-c3cc-4e6e-8512-e6d0031cef4d",
    "name": "Piano Pad",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "3ea40404-0203-41da-b1c7-22d88c2beb85",
    "name": "Spectral",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetMiscellaneous"
  },
  {
    "id": "7a42f013-3758-4a15-ae01-68197bdace76",
    "name": "Pad Ensemble",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "14864f81-1a64-4106-9df6-f4d87c4bb936",
    "name": "Swing",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetMiscellaneous"
  },
  {
    "id": "49f99a94-ed0a-4ef9-80c3-a41da3def76c",
    "name": "Evolving Pad",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "85b07e3c-4e39-4b33-b8ba-4883ee6bfbcd",
    "name": "Tape",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetMiscellaneous"
  },
  {
    "id": "061eb0b0-c95f-4bb6-957b-6fd70791dae8",
    "name": "Vocal Pad",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "9729bc57-63e1-48f4-91c2-53c774cea242",
    "name": "Tonal",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetMiscellaneous"
  },
  {
    "id": "170ab670-ff5a-4a57-aa0f-a56bb1fa8bb2",
    "name": "Bell Pad",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "835d59a0-ddf2-4416-bc36-93868f4fc41d",
    "name": "Vinyl",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetMiscellaneous"
  },
  {
    "id": "5e9a509d-3123-4707-b47c-3bd570449a77",
    "name": "Pulse Pad",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "9f59bbf5-5f24-4d55-99e1-ce6f467bcaba",
    "name": "Wobble",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetMiscellaneous"
  },
  {
    "id": "d4a77a1c-95a6-4ff6-b4d1-d707619a60bc",
    "name": "Dark Pad",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "ae403552-457b-44c1-8954-5dc8919e7b9f",
    "name": "Vocal Phrase",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetMiscellaneous"
  },
  {
    "id": "fec4b151-674b-4597-bd83-6f7f2f5fbed5",
    "name": "Lo-Fi Pad",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "3c18588d-c387-41cc-8298-e90de29f7ae3",
    "name": "White Noise",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetMiscellaneous"
  },
  {
    "id": "3106e8d2-8c8f-42e4-9675-42d97ee7d0e8",
    "name": "FM Pad",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "e3a13f79-7339-4611-b98e-0c96ebec4f7f",
    "name": "Filtered",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetMiscellaneous"
  },
  {
    "id": "8e100d2f-39bb-4879-a054-7d7664dd2149",
    "name": "Pad Sequence",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "1fb73a9f-f226-4a7d-a388-7471aa3da387",
    "name": "Vocoded",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetMiscellaneous"
  },
  {
    "id": "e49fd9f9-38db-4d61-94c8-dff6d00e7a45",
    "name": "Hybrid Pad",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "1bc36855-c14e-4bd5-b3af-c5f486bfd4fb",
    "name": "Harmonic Major",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetMiscellaneous"
  },
  {
    "id": "145ad4d4-1b18-494a-8118-ebfc7b166af2",
    "name": "Harmonic Pad",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "2a63c21e-cd6d-4bd9-81c5-f23c6f2426bd",
    "name": "Harmonic Minor",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetMiscellaneous"
  },
  {
    "id": "e50858cf-90b1-4c0f-aa70-515cee196edb",
    "name": "Harmonic Bass",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "cb60ad98-2bb6-4c0a-952b-8f13db8f5980",
    "name": "Dorian Mode",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetMiscellaneous"
  },
  {
    "id": "c8dc050f-3ea8-474a-9c11-a26a6a38d816",
    "name": "Cinematic Pad",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "8eb6ed30-3b08-4304-a137-c2eac9f8f4c9",
    "name": "Phrygian Mode",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetMiscellaneous"
  },
  {
    "id": "2bbb6423-aa0c-4b2c-b410-5d301c45e4fb",
    "name": "Harmonic Lead",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "fa1e4c5e-c517-47ae-a267-d445f41611c0",
    "name": "Lydian Mode",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetMiscellaneous"
  },
  {
    "id": "92f89837-c942-4883-89ec-b2a9d73e5893",
    "name": "Futuristic Pad",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "0f4cef5e-2414-4ae5-8074-4ac8bb2f6ede",
    "name": "Mixolydian Mode",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetMiscellaneous"
  },
  {
    "id": "1de054f6-823a-4561-86ed-cbcb6c471e3a",
    "name": "Analog Bass",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "1adef378-e323-4757-a50c-d4377d4dc390",
    "name": "Locrian Mode",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetMiscellaneous"
  },
  {
    "id": "f38b6d89-9ee8-4ef0-8306-8936576e64c1",
    "name": "Future Bass",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "b8091056-04c8-4eef-9741-1ab7fb26f936",
    "name": "Resonant Pad",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "b9e6b53d-1e7f-41bf-99da-d002e690aa6a",
    "name": "Texture Pad",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "8a2276d6-c83c-47d5-9219-48cd1a714bdd",
    "name": "Space Pad",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "b72e7494-abfa-4f64-acfc-61ad575dc0aa",
    "name": "Analog Lead",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "7876b7c1-1a6c-4ad5-8f91-363ea3d429ec",
    "name": "FM Lead",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "b086ba31-aa27-4a3f-b706-eb6a686308a0",
    "name": "Arp Lead",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "c5f537d5-7d69-404e-863a-5b3a7a8653f0",
    "name": "Pluck Lead",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "8ecf8f6a-b50d-4a4d-a5e8-6ecc37107121",
    "name": "Hybrid Lead",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "959bf733-cc61-46b2-8ccf-69cdb18337d6",
    "name": "Stab Lead",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "9d75040d-7b6c-471f-8c3d-de320cafdf3b",
    "name": "Reso Lead",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "8829662b-df7f-4188-b622-7c95223a4032",
    "name": "Neuro Lead",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "d93f4f94-1979-4df2-82c4-deaf8fde9d59",
    "name": "Lead Sequence",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "f5978fd6-d469-42b0-916a-c4a9e0dd3e3a",
    "name": "Futuristic Lead",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "a0d3deff-30f1-42aa-9f32-70b331b82e80",
    "name": "Pulse Lead",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "bd4445a9-c7d0-4a46-a0f0-e88514989788",
    "name": "Punchy Sub",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "1e46256a-b1cd-49e8-ae70-cdc86c1ab64e",
    "name": "Wobble Sub",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "eba2e560-a042-43af-920d-48d61c7b7562",
    "name": "Gritty Sub",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "41afb9bb-0030-4471-80e6-3a20cb819685",
    "name": "Classic Sub",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "57235cd1-00fa-4bc7-8a0d-bf28220231c1",
    "name": "Pitched Sub",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "951a09bf-e3ba-4d45-9b56-018e6e1f9985",
    "name": "Sub Sequence",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "8ad3fa35-a52d-4977-ab6c-48d08ff35243",
    "name": "Filtered Sub",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "13190b85-abdf-42d9-b2c2-5cc10efa0e9b",
    "name": "Future Sub",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "3b866d1e-090a-4b33-a83b-39a29336607c",
    "name": "Granular Lead",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "6be7ae53-2cf3-4bea-b43b-6bae26829afc",
    "name": "Vocal FX",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "9288306b-626a-455d-9fd0-a501b9869cd2",
    "name": "Vocal Stutter",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "f18b09af-cbde-48e2-9c7a-8f7b59479d0b",
    "name": "Chordal Arp",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "f6297716-46b8-4b5e-b047-1603b2a411b1",
    "name": "Bass Arp",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "926dab74-72a9-4eb6-ad2d-8393fc8e0b5b",
    "name": "Lead Arp",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "515154ca-bbed-49e6-8b13-d0e97af44155",
    "name": "Vintage Arp",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "46bdb746-04aa-4969-8db4-c1fe5d9087a4",
    "name": "Progressive Arp",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "45845e84-3d99-490f-87a6-a94614bf97db",
    "name": "Pluck Arp",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "4a714020-4c16-48b4-81dd-c1c2bcd4fbc6",
    "name": "Vintage Lead",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  },
  {
    "id": "3bbbe291-5870-4a0f-b742-ec4c9ba7fe1b",
    "name": "Bass Sequence",
    "type": "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory"
  }
])json";

// The default wavetable pack.
const char* const DEFAULT_WAVETABLE_PACK_JSON = R"json({
  "id": "bad2dc1a-9e00-0000-0000-000000000000",
  "name": "Core Shapes",
  "description": "Core Shapes holds the basic oscillator waves and a set of morphing shapes: a plain starting point for new patches.",
  "tagline": "Basic Waves",
  "wavetablePackAuthorId": "72726a5a-ed38-0000-0000-000000000000",
  "primaryImageEtag": "\"65eca31ddaef8f910238a10a33a07dc5\"",
  "recentlyPublished": false,
  "recentlyUpdated": false,
  "defaultContent": true,
  "contentCount": -1
})json";

// The default wavetable; its thumbnail is six outlines of 80 points, from the
// sawtooth end of the table to the sine end.
const char* const DEFAULT_WAVETABLE_JSON = R"json({
  "id": "31731208-35fa-fce8-9d01-5be16dbc5df7",
  "name": "Saw Square Sine",
  "displayName": "Saw Square Sine",
  "wavetablePackId": "bad2dc1a-9e00-0000-0000-000000000000",
  "wavEtag": "\"ef459ebf6770ba9fdd3ff9c8ad55d996\"",
  "demoEtag": "\"300e0a671925c952954e87677b9c03bf\"",
  "recentlyPublished": false,
  "thumbnailLevels": [
    -0.00048798308125697076, -0.02586602233350277, -0.051244329661130905, -0.06173442304134369, -0.08301711827516556, -0.1039729043841362, -0.12388608604669571, -0.14606067538261414,
    -0.1657034307718277, -0.18720193207263947, -0.2079373300075531, -0.22796203196048737, -0.25013646483421326, -0.2696577310562134, -0.29140394926071167, -0.3118817210197449,
    -0.3320380747318268, -0.3542121350765228, -0.3735816478729248, -0.3956409692764282, -0.41578584909439087, -0.43611425161361694, -0.45828762650489807, -0.4774435758590698,
    -0.49995046854019165, -0.5196046233177185, -0.5401908755302429, -0.562362551689148, -0.5811615586280823, -0.6044358015060425, -0.6232055425643921, -0.6442691087722778,
    -0.6664353013038635, -0.6844235062599182, -0.709540843963623, -0.7259289026260376, -0.7483611702919006, -0.7704800367355347, -0.7838525176048279, -0.8244227766990662,
    -3.4748347591245093e-14, 0.8124547004699707, 0.7907042503356934, 0.7663925886154175, 0.7529524564743042, 0.7259289026260376, 0.7087120413780212, 0.6865525841712952,
    0.6651362776756287, 0.647001326084137, 0.6232055425643921, 0.6046426296234131, 0.5824723243713379, 0.5617331862449646, 0.5423656105995178, 0.5196046233177185,
    0.5005682110786438, 0.4783952832221985, 0.45797672867774963, 0.4380045235157013, 0.41578584909439087, 0.3964928388595581, 0.3743189871311188, 0.3540993332862854,
    0.3337445855140686, 0.3118817210197449, 0.2924172282218933, 0.2702428996562958, 0.25016799569129944, 0.2295311540365219, 0.2079373300075531, 0.18834146857261658,
    0.16616693139076233, 0.14621001482009888, 0.12534087896347046, 0.1039729043841362, 0.08426566421985626, 0.06209101900458336, 0.042239442467689514, 0.021161066368222237,
    0.0, -0.3432954251766205, -0.35679495334625244, -0.36685121059417725, -0.38276830315589905, -0.3929501473903656, -0.40599486231803894, -0.41933146119117737,
    -0.43043380975723267, -0.44469723105430603, -0.4559440314769745, -0.4685642421245575, -0.4818963408470154, -0.4931469261646271, -0.5071671009063721, -0.5185685157775879,
    -0.5311316847801208, -0.5444624423980713, -0.5556889772415161, -0.5697813034057617, -0.5810659527778625, -0.5936989784240723, -0.607028603553772, -0.6181209087371826,
    -0.6325082182884216, -0.6434441804885864, -0.6562665104866028, -0.6695943474769592, -0.6803876161575317, -0.6954293847084045, -0.7055886387825012, -0.7188356518745422,
    -0.7321578860282898, -0.7421878576278687, -0.758979082107544, -0.766848087310791, -0.7814186215400696, -0.7946935296058655, -0.8001527786254883, -0.8323032855987549,
    -3.467523509536989e-14, 0.8198052644729614, 0.8068985939025879, 0.7904667854309082, 0.7855097055435181, 0.766848087310791, 0.7575715184211731, 0.7442560791969299,
    0.7306751608848572, 0.7211123704910278, 0.7055886387825012, 0.6950112581253052, 0.6816849112510681, 0.6687324047088623, 0.6580363512039185, 0.6434441804885864,
    0.6324460506439209, 0.6191169619560242, 0.6064243316650391, 0.595248818397522, 0.5810659527778625, 0.569879949092865, 0.556549608707428, 0.5439707636833191,
    0.5325911045074463, 0.5185685157775879, 0.5073137879371643, 0.49398231506347656, 0.48140597343444824, 0.47004997730255127, 0.4559440314769745, 0.4447481036186218,
    0.4314142167568207, 0.41863295435905457, 0.40777871012687683, 0.3929501473903656, 0.3821878731250763, 0.36883506178855896, 0.3543212115764618, 0.3494107723236084,
    0.0, -0.6663530468940735, -0.6711889505386353, -0.6715646386146545, -0.6821232438087463, -0.6815453767776489, -0.6877307295799255, -0.6922410130500793,
    -0.6948142647743225, -0.7018521428108215, -0.7036229372024536, -0.7088484168052673, -0.7133498787879944, -0.7163407206535339, -0.7226450443267822, -0.7249820828437805,
    -0.729962170124054, -0.73446124792099, -0.7375556230545044, -0.7436914443969727, -0.7461276054382324, -0.7510753870010376, -0.7555729746818542, -0.758612334728241,
    -0.764890730381012, -0.7671200633049011, -0.7721887826919556, -0.7766844034194946, -0.7794824838638306, -0.7863026857376099, -0.7878627777099609, -0.7933036684989929,
    -0.7977935671806335, -0.7998759150505066, -0.8083519339561462, -0.8077132105827332, -0.8144323825836182, -0.8188749551773071, -0.81643146276474, -0.8401734232902527,
    -3.460221746718478e-14, 0.8271461129188538, 0.8230715394020081, 0.8145091533660889, 0.8180239796638489, 0.8077132105827332, 0.8063664436340332, 0.801883339881897,
    0.796127438545227, 0.795125424861908, 0.7878627777099609, 0.7852604985237122, 0.7807663679122925, 0.7755901217460632, 0.773554265499115, 0.7671200633049011,
    0.7641496062278748, 0.7596526145935059, 0.7546756863594055, 0.7522851824760437, 0.7461276054382324, 0.7430378794670105, 0.7385393977165222, 0.7335911989212036,
    0.7311748266220093, 0.7249820828437805, 0.7219262719154358, 0.7174260020256042, 0.7123382687568665, 0.7102508544921875, 0.7036229372024536, 0.7008157968521118,
    0.6963108777999878, 0.6906957626342773, 0.6898431777954102, 0.6815453767776489, 0.6797162890434265, 0.6751736402511597, 0.66599041223526, 0.6772266030311584,
    0.0, -0.800748348236084, -0.816413402557373, -0.8266034126281738, -0.8488091826438904, -0.8575009703636169, -0.8734735250473022, -0.8869062066078186,
    -0.897531270980835, -0.9127945899963379, -0.9211964011192322, -0.9326181411743164, -0.9421515464782715, -0.9492304921150208, -0.9590110182762146, -0.9632976055145264,
    -0.9694828391075134, -0.9736738204956055, -0.9755883812904358, -0.9793939590454102, -0.9780482649803162, -0.9784594774246216, -0.9766713380813599, -0.9728059768676758,
    -0.9706940054893494, -0.9632976055145264, -0.9581823945045471, -0.9506868720054626, -0.9412906169891357, -0.9342888593673706, -0.9211964011192322, -0.9117399454116821,
    -0.8996744155883789, -0.8855403661727905, -0.8761570453643799, -0.8575009703636169, -0.8462146520614624, -0.8313753604888916, -0.8107670545578003, -0.813916027545929,
    -3.2720632030681235e-14, 0.800748348236084, 0.816413402557373, 0.8266034126281738, 0.8488091826438904, 0.8575009703636169, 0.8734735250473022, 0.8869062066078186,
    0.897531270980835, 0.9127945899963379, 0.9211964011192322, 0.9326181411743164, 0.9421515464782715, 0.9492304921150208, 0.9590110182762146, 0.9632976055145264,
    0.9694828391075134, 0.9736738204956055, 0.9755883812904358, 0.9793939590454102, 0.9780482649803162, 0.9784594774246216, 0.9766713380813599, 0.9728059768676758,
    0.9706940054893494, 0.9632976055145264, 0.9581823945045471, 0.9506868720054626, 0.9412906169891357, 0.9342888593673706, 0.9211964011192322, 0.9117399454116821,
    0.8996744155883789, 0.8855403661727905, 0.8761570453643799, 0.8575009703636169, 0.8462146520614624, 0.8313753604888916, 0.8107670545578003, 0.813916027545929,
    0.0, -0.43810439109802246, -0.48473218083381653, -0.5266743302345276, -0.5753923654556274, -0.616391122341156, -0.6585012078285217, -0.699320912361145,
    -0.7358939051628113, -0.77424556016922, -0.8071448802947998, -0.8383763432502747, -0.8673626780509949, -0.891816258430481, -0.9158554673194885, -0.9343729615211487,
    -0.9504979848861694, -0.9632421731948853, -0.9715830087661743, -0.9781487584114075, -0.9790328741073608, -0.9777987003326416, -0.9723612070083618, -0.9631574153900146,
    -0.951568603515625, -0.9343729615211487, -0.9161226749420166, -0.8933310508728027, -0.8678140640258789, -0.8401883244514465, -0.8071448802947998, -0.7748602628707886,
    -0.7381824254989624, -0.6999180912971497, -0.6611826419830322, -0.616391122341156, -0.575523316860199, -0.530522882938385, -0.4833914339542389, -0.4461895525455475,
    -1.6428583482757525e-14, 0.43810439109802246, 0.48473218083381653, 0.5266743302345276, 0.5753923654556274, 0.616391122341156, 0.6585012078285217, 0.699320912361145,
    0.7358939051628113, 0.77424556016922, 0.8071448802947998, 0.8383763432502747, 0.8673626780509949, 0.891816258430481, 0.9158554673194885, 0.9343729615211487,
    0.9504979848861694, 0.9632421731948853, 0.9715830087661743, 0.9781487584114075, 0.9790328741073608, 0.9777987003326416, 0.9723612070083618, 0.9631574153900146,
    0.951568603515625, 0.9343729615211487, 0.9161226749420166, 0.8933310508728027, 0.8678140640258789, 0.8401883244514465, 0.8071448802947998, 0.7748602628707886,
    0.7381824254989624, 0.6999180912971497, 0.6611826419830322, 0.616391122341156, 0.575523316860199, 0.530522882938385, 0.4833914339542389, 0.4461895525455475,
    0.0, -0.07509138435125351, -0.15271182358264923, -0.22643694281578064, -0.3016926348209381, -0.3750297725200653, -0.44330260157585144, -0.5115357637405396,
    -0.5740818977355957, -0.6355441212654114, -0.6929646730422974, -0.7440249919891357, -0.7924830317497253, -0.8343281149864197, -0.8726397752761841, -0.9054019451141357,
    -0.931476354598999, -0.9527819752693176, -0.9675554037094116, -0.9768838882446289, -0.9800000190734863, -0.9771188497543335, -0.9680284857749939, -0.953481137752533,
    -0.9324063062667847, -0.9054019451141357, -0.8740038871765137, -0.8359013795852661, -0.7942480444908142, -0.7459783554077148, -0.6929646730422974, -0.6378297805786133,
    -0.5765159130096436, -0.5140978693962097, -0.4459819197654724, -0.3750297725200653, -0.3045518100261688, -0.22936111688613892, -0.15568098425865173, -0.07808879017829895,
    -1.2001538361241257e-16, 0.07509138435125351, 0.15271182358264923, 0.22643694281578064, 0.3016926348209381, 0.3750297725200653, 0.44330260157585144, 0.5115357637405396,
    0.5740818977355957, 0.6355441212654114, 0.6929646730422974, 0.7440249919891357, 0.7924830317497253, 0.8343281149864197, 0.8726397752761841, 0.9054019451141357,
    0.931476354598999, 0.9527819752693176, 0.9675554037094116, 0.9768838882446289, 0.9800000190734863, 0.9771188497543335, 0.9680284857749939, 0.953481137752533,
    0.9324063062667847, 0.9054019451141357, 0.8740038871765137, 0.8359013795852661, 0.7942480444908142, 0.7459783554077148, 0.6929646730422974, 0.6378297805786133,
    0.5765159130096436, 0.5140978693962097, 0.4459819197654724, 0.3750297725200653, 0.3045518100261688, 0.22936111688613892, 0.15568098425865173, 0.0
  ]
})json";
} // namespace QXVDatabaseAdminTexts
// clang-format on
