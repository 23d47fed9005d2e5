/*
 * Supplies two fixed tables of resource identifiers as plain C strings, a wide one and a short
 * one. The short table's 20 names are also the first 20 of the wide table, in the same order, so
 * whatever is looked up through the short table is covered by the wide one too. Each table sits in
 * a function-local static and is handed out by const reference, so callers share one vector and
 * cannot change it. The tables are written out separately and nothing keeps them in step: a rename
 * among the shared 20 has to be made in both.
 */
#pragma once

#include <vector>

namespace tessaly::test::ui
{
// The 317 resources that the editor's views reach by identifier, by their
// users: default content, the typefaces, the widget toolkit, the editor
// shell, the play view, the keyboard and modulator panels, the browser, the
// content popups, the effect rack and views, the oscillator panels, the
// instrument view, the issue panels and the modulation editors. The maker's
// artwork that no view uses is not among them.
inline const std::vector<const char*>& viewResourceIdentifiers()
{
    // Built on the first call and kept until the program ends; the language makes that first
    // initialisation thread-safe, and because the function is inline, every source file that
    // includes the header shares the same vector. Keep the comma after each name: adjacent string
    // literals are joined by the compiler, so "Sine_svg" followed directly by "trash_svg" would
    // compile as the single entry "Sine_svgtrash_svg" and shorten the table by one without an
    // error. The file type at the end is part of the identifier: Step_svg and Step_xml, like
    // Sine_svg and Sine_xml, are separate entries that differ in nothing else.
    static const std::vector<const char*> identifiers{
        "Saw_Square_Sine_wav", "InterSemiBoldslnt0_ttf", "Shapiro95SuperExtd_ttf", "MPLUSRounded1cMedium_ttf",
        "A2RGMONOMedium_otf", "Offline_Button_Icon_svg", "Offline_Button_Tab_svg", "Online_Button_Icon_svg",
        "Online_Button_Tab_svg", "Checkbox_Check_svg", "Small_Knob_Gear_svg", "Dropdown_Left_Small_svg",
        "Dropdown_Right_Small_svg", "Dropdown_Left_Medium_svg", "Dropdown_Right_Medium_svg", "Arrow_Down_svg",
        "Arrow_Icon_Down_Small_2_svg", "Arrow_Icon_Left_svg", "Arrow_Icon_Right_svg", "FX_Power_Button_svg",
        "Top_Bar_Tessaly_Logo_svg", "Tessaly_Logo_No_Icon_svg", "Auth_Header_Tessaly_svg", "credits_txt", "Tessaly_TopBar_Cloud_Icon_svg",
        "Tessaly_TopBar_Local_Icon_svg", "Tessaly_TopBar_Global_Settings_Icon_svg",
        "Tessaly_TopBar_Notification_Bell_svg", "Tessaly_TopBar_Preset_Save_Icon_svg",
        "Tessaly_TopBar_Tooltip_Icon_svg", "Tessaly_TopBar_User_Account_Icon_svg", "Question_Effect_Topbar_svg",
        "User_Effect_Topbar_svg", "Save_Effect_Topbar_svg", "Tessaly_Output_Clip_svg", "Mod_Matrix_Exit_svg",
        "effects_nav_icon_svg", "engine_nav_icon_svg", "play_view_nav_icon_svg", "explore_nav_icon_svg",
        "bottom_close_icon_svg", "scale_locked_svg", "scale_unlocked_svg", "Floating_Panel_Exit_Icon_svg",
        "pack_browser_all_icon_svg", "pack_browser_artist_icon_svg", "pack_browser_expansion_icon_svg",
        "pack_browser_factory_icon_svg", "pack_browser_preset_list_icon_svg", "pack_browser_user_icon_svg",
        "Favorite_On_Icon_24x24_svg", "Favorite_Off_Icon_24x24_svg", "Play_View_Brenvik_Logo_png",
        "Play_View_Next_Preset_svg", "Play_View_Previous_Preset_svg", "Play_View_Shuffle_Preset_svg",
        "Play_View_Preset_Favorited_svg", "Play_View_Preset_Unfavorited_svg", "grains_tab_icon_svg", "sub_tab_icon_svg",
        "sampler_panel_icon_svg", "wavetable_tab_icon_svg", "wavetable_tab_icon_2_svg",
        "Mixer_Solo_Headphones_Icon_svg", "default_pack_cover_png", "Keyboard_Left_Panel_Backplate_png",
        "Keyboard_Right_Panel_Backplate_png", "Arp_Panel_Backplate_png", "Chord_Panel_Backplate_png",
        "mod_wheel_background_png", "Tessaly_Key_Mod_Panel_Backplate_png", "Tessaly_Curve_Panel_Backplate_png",
        "Tessaly_Follower_Panel_Backplate_png", "Tessaly_LFO_Panel_Backplate_png", "chord_add_icon_svg",
        "chord_down_icon_svg", "chord_up_icon_svg", "chord_drop_icon_svg", "chord_save_icon_svg",
        "chord_shuffle_icon_svg", "Dice_Icon_svg", "Arrow_svg", "Lock_On_Icon_24x24_svg", "Lock_Off_Icon_24x24_svg",
        "Power_Button_svg", "gs_small_left_arrow_svg", "gs_small_right_arrow_svg", "Presets_Tab_Icon_svg",
        "Wavetables_Tab_Icon_svg", "Sounds_Tab_Icon_svg", "Search_Magnify_svg", "Search_Exit_svg",
        "browser_search_controls_backplate_png", "browser_sound_icon_png", "Favorite_On_Icon_32x32_svg",
        "new_packs_icon_svg", "popular_packs_icon_svg", "user_packs_icon_svg", "aggressive_category_icon_svg",
        "analog_category_icon_svg", "basic_category_icon_svg", "bass_category_icon_svg", "chord_category_icon_svg",
        "digital_category_icon_svg", "drums_category_icon_svg", "granular_category_icon_svg",
        "instrument_category_icon_svg", "lead_category_icon_svg", "loop_category_icon_svg", "oneshot_category_icon_svg",
        "pad_category_icon_svg", "sequence_category_icon_svg", "sfx_category_icon_svg", "spectral_category_icon_svg",
        "synth_category_icon_svg", "texture_category_icon_svg", "vocal_category_icon_svg", "backplate_dark_png",
        "Browser_Primary_Row_Backplate_1_png", "Browser_Primary_Row_Backplate_2_png",
        "browser_artist_pack_header_background_png", "browser_pack_header_background_png",
        "browser_artist_pack_row_background_png", "browser_pack_row_background_png", "pack_feed_frame_png",
        "Missing_Image_png", "User_Pack_png", "browser_download_icon_svg", "browser_play_icon_svg",
        "browser_pause_icon_svg", "browser_preset_icon_svg", "browser_grains_icon_svg", "sampler_tab_icon_svg",
        "browser_shuffle_icon_svg", "Browser_Open_Pack_URL_Icon_svg", "Browser_Pack_Info_Exit_Icon_svg",
        "Browser_Download_All_Button_svg", "Browser_Downloading_Button_svg", "Browser_Downloaded_Button_svg",
        "Browser_Loading_Button_svg", "browser_filter_downloaded_icon_svg", "browser_filter_favorites_icon_svg",
        "browser_filter_user_icon_svg", "browser_load_animation_png", "download_icon_animation_png",
        "play_load_animation_png", "ContentPopup_All_Icon_svg", "ContentPopup_Default_Content_Icon_svg",
        "ContentPopup_Favorites_Icon_svg", "ContentPopup_FavoritesToggled_Icon_svg", "ContentPopup_Pack_Icon_svg",
        "ContentPopup_User_Icon_svg", "explore_nav_icon_small_svg", "preset_popup_randomize_svg",
        "Eraser_Icon_24x24_svg", "Effect_Selector_Nimbrel_Delay_Icon_66x66_svg",
        "Effect_Selector_Tarvo_Chorus_Icon_66x66_svg", "Effect_Selector_Quillane_Compressor_Icon_66x66_svg",
        "Effect_Selector_Dorrel_Filter_Icon_66x66_svg", "Effect_Selector_Velkor_EQ_Icon_66x66_svg",
        "Effect_Selector_Jorvin_Distortion_Icon_66x66_svg", "Effect_Selector_Sarnet_Flanger_Icon_66x66_svg",
        "Effect_Selector_Pardune_Phaser_Icon_66x66_svg", "Effect_Selector_Plenth_Reverb_Icon_66x66_svg",
        "Effect_Selector_Graddo_Shifter_Icon_66x66_svg", "Rack_Slot_No_Effect_Icon_24x24_svg",
        "Rack_Slot_Nimbrel_Delay_Icon_24x24_svg", "Rack_Slot_Tarvo_Chorus_Icon_24x24_svg",
        "Rack_Slot_Quillane_Compressor_Icon_24x24_svg", "Rack_Slot_Dorrel_Filter_Icon_24x24_svg",
        "Rack_Slot_Velkor_EQ_Icon_24x24_svg", "Rack_Slot_Jorvin_Distortion_Icon_24x24_svg",
        "Rack_Slot_Sarnet_Flanger_Icon_24x24_svg", "Rack_Slot_Pardune_Phaser_Icon_24x24_svg",
        "Rack_Slot_Plenth_Reverb_Icon_24x24_svg", "Rack_Slot_Graddo_Shifter_Icon_24x24_svg", "Effect_Select_Icon_svg",
        "fx_slot_drag_handle_svg", "Exit_Icon_24x24_svg", "Trash_Icon_22x22_svg", "Top_Bar_Shuffle_Icon_svg",
        "Randomize_Effect_Topbar_svg", "Tarvo_Chorus_Backplate_png", "Quillane_Compressor_Backplate_png",
        "Dorrel_Filter_Backplate_png", "Velkor_EQ_Backplate_png", "Jorvin_Distortion_Backplate_png",
        "Pardune_Phaser_Backplate_png", "auto_gain_icon_svg", "jorvin_distortion_link_icon_svg", "Headphones_svg",
        "Adaptive_Q_Icon_svg", "MB_Icon_svg", "Phaser_Crossfeed_Icon_svg",
        "Distortion_Single_Tab_Icon_svg", "Distortion_MultiBand_Tab_Icon_svg", "Phaser_Cross_Feedback_Icon_svg",
        "EQ_Filter_Solo_Icon_svg", "EQ_Adaptive_Q_Icon_svg", "Chorus_Filter_Icon_svg", "Sine_svg", "Nimbrel_Delay_Backplate_png",
        "Sarnet_Flanger_Backplate_png", "Plenth_Reverb_Backplate_png", "Graddo_Shifter_Backplate_png", "mute_icon_svg", "nimbrel_fx_wobble_icon_svg", "nimbrel_fx_diffusion_icon_svg",
        "nimbrel_fx_chorus_icon_svg", "nimbrel_fx_phaser_icon_svg", "nimbrel_fx_flanger_icon_svg",
        "nimbrel_fx_frequency_shift_icon_svg",
        "Solo_Icon_svg", "trash_svg", "Undo_Left_Icon_24x24_svg", "Undo_Right_Icon_24x24_svg", "Link_Icon_24x24_svg",
        "Broken_Link_Icon_24x24_svg", "graddo_shifter_invert_default_svg", "graddo_shifter_invert_toggled_svg",
        "Output_Clip_Small_svg", "Send_Icon_svg", "Shifter_Invert_Off_Icon_svg", "Shifter_Invert_On_Icon_svg",
        "Shifter_Chevron_Left_svg", "Shifter_Chevron_Right_svg", "MB_Power_svg", "Band_Bypass_Icon_svg", "Band_Solo_Icon_svg", "Wavetable_Panel_Backplate_png",
        "Sampler_Panel_Flexmode_Backplate_png", "Sampler_Panel_Repitch_Backplate_png", "Sub_Panel_Backplate_png",
        "Granular_Panel_Backplate_png", "Granular_Start_End_Backplate_png", "Wavetable_A_Bypass_Icon_svg",
        "Wavetable_B_Bypass_Icon_svg", "Sampler_Bypass_Icon_svg", "Sub_Bypass_Icon_svg", "Grains_Bypass_Icon_svg",
        "grains_panel_icon_svg", "sub_panel_icon_svg", "sampler_start_end_link_icon_svg", "Sync_Icon_svg",
        "Folder_Icon_svg", "Load_Drop_Icon_svg", "Power_Button_Small_svg", "waveslicer_icon_svg",
        "create_wavetable_backplate_dark_png", "create_wavetable_option_on_png", "create_wavetable_option_off_png",
        "wavetable_note_entry_backplate_png", "FM_Panel_Backplate_png", "Filter_Panel_Backplate_png",
        "Mixer_Panel_Backplate_png", "Filter_Bypass_Icon_svg", "Filter_Keytrack_Icon_svg", "filter_icon_main_svg",
        "freqmod_icon_svg", "Mixer_Panel_Icon_svg", "Tessaly_TopBar_Preset_Arrow_Left_svg",
        "Tessaly_TopBar_Preset_Arrow_Right_svg", "Arrow_Icon_Left_Thin_svg", "Arrow_Icon_Right_Thin_svg",
        "actionable_issue_panel_user_icon_svg", "actionable_issue_panel_bell_icon_svg",
        "actionable_issue_panel_bell_icon_small_svg", "actionable_issue_panel_urgent_icon_svg",
        "actionable_issue_panel_urgent_icon_small_svg", "actionable_issue_panel_logo_icon_svg",
        "Mod_Matrix_Row_Backplate_Enabled_png", "Mod_Matrix_Row_Backplate_Disabled_png", "Mod_Matrix_Bipolar_Arrow_svg",
        "Mod_Matrix_Unipolar_Arrow_svg", "mod_matrix_curve_icon_svg", "mod_matrix_envelope_icon_svg",
        "mod_matrix_follower_icon_svg", "mod_matrix_key_mods_icon_svg", "mod_matrix_knob_icon_svg",
        "mod_matrix_lfo_icon_svg", "curve_icon_svg", "envelope_icon_svg", "follow_icon_svg", "lfo_icon_svg",
        "Tessaly_Envelope_Panel_Backplate_png", "envelope_amp_icon_svg", "Magnet_Icon_24x24_svg", "Save_Icon_24x24_svg",
        "Shuffle_svg", "Half_Step_Left_svg", "Half_Step_Right_svg", "Half_Step_Smoothed_Left_svg",
        "Half_Step_Smoothed_Right_svg", "Quarter_Step_Smoothed_Left_svg", "Quarter_Sloop_Smoothed_Right_svg",
        "Inverted_Sine_svg", "Saw_Up_svg", "Saw_Down_svg", "Sharkfin_Up_svg", "Sharkfin_Down_svg", "Smooth_Step_Up_svg",
        "Smooth_Step_Down_svg", "Speed_Bump_Up_svg", "Speed_Bump_Down_svg", "Step_svg", "Triangle_Up_svg",
        "Triangle_Down_svg", "Stereo_Randomize_Icon_svg", "Sine_Tool_svg", "Curve_Undo_Icon_24x24_svg",
        "Curve_Redo_Icon_24x24_svg", "Curve_Eraser_Icon_24x24_svg", "Curve_Dice_Icon_13x16_svg", "Step_xml",
        "Ramp_Up_xml", "Sine_xml", "Gate_Pattern_xml",
    };
    // The elements are pointers to string literals, which stay valid for the whole run, so a
    // caller may keep one without copying the text. Compare entries by their characters, not with
    // ==, which compares addresses: equal literals in two places need not share one address.
    // Nothing here sorts the names or removes duplicates, so a name entered twice would be visited
    // twice by a loop over the table.
    return identifiers;
}

// The resources that exist now: the typefaces, the default wave file and the
// widget toolkit's fifteen icons.
inline const std::vector<const char*>& toolkitResourceIdentifiers()
{
    // A static of its own, not a slice of the wide table, so calling this function does not build
    // the other one. The entries add up as 1 wave file + 4 typefaces + 15 icons = 20. An
    // identifier added here belongs in the wide table as well if the short table is to remain a
    // subset of it; the order has no effect on that, though today both begin alike.
    static const std::vector<const char*> identifiers{
        "Saw_Square_Sine_wav", "InterSemiBoldslnt0_ttf", "Shapiro95SuperExtd_ttf", "MPLUSRounded1cMedium_ttf",
        "A2RGMONOMedium_otf", "Offline_Button_Icon_svg", "Offline_Button_Tab_svg", "Online_Button_Icon_svg",
        "Online_Button_Tab_svg", "Checkbox_Check_svg", "Small_Knob_Gear_svg", "Dropdown_Left_Small_svg",
        "Dropdown_Right_Small_svg", "Dropdown_Left_Medium_svg", "Dropdown_Right_Medium_svg", "Arrow_Down_svg",
        "Arrow_Icon_Down_Small_2_svg", "Arrow_Icon_Left_svg", "Arrow_Icon_Right_svg", "FX_Power_Button_svg"};
    // Bind the result to a const reference: a plain auto variable would copy the vector of
    // pointers, though not the strings they point to.
    return identifiers;
}
} // namespace tessaly::test::ui
