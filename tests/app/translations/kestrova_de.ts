<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- A German translation of a few texts for the translation tests: a text
     of a tab's own, one of a desktop's table, a wizard page's title. -->
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>kestrova::SettingsTab</name>
    <message>
        <source>Save Settings</source>
        <translation>Einstellungen speichern</translation>
    </message>
</context>
<context>
    <name>SettingsTabTexts</name>
    <message>
        <source>Start Kestrova when you log in</source>
        <translation>Kestrova bei der Anmeldung starten</translation>
    </message>
    <message>
        <source>Start Kestrova when Windows starts</source>
        <translation>Kestrova mit Windows starten</translation>
    </message>
</context>
<context>
    <name>kestrova::WelcomePage</name>
    <message>
        <source>Welcome to Kestrova</source>
        <translation>Willkommen bei Kestrova</translation>
    </message>
</context>
</TS>
