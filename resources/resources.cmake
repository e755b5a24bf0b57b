# What the intro embeds. Bitmaps and the icon are made by tools/art; the module by tools/module.
intro_resource(String 1 "" "" scroll_text.txt)
