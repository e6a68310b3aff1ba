<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" sourcelanguage="en">
<context>
    <name>AboutDialogTexts</name>
    <message>
        <source>About Kestrova</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;div align=&quot;center&quot;&gt;&lt;h2&gt;Kestrova&lt;/h2&gt;&lt;p&gt;&lt;b&gt;Version %1&lt;/b&gt;&lt;/p&gt;&lt;p style=&quot;margin-top: 20px;&quot;&gt;Intelligent backup software that saves 90% storage space&lt;br&gt;while keeping every version of every file.&lt;/p&gt;&lt;/div&gt;</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AutoStartTexts</name>
    <message>
        <source>Auto-Start Warning</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not enable auto-start:
%1

You can enable this manually later in Settings.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Auto-Start Error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not enable auto-start:
%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not disable auto-start:
%1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BackupStartTexts</name>
    <message>
        <source>The kestrova.db in this folder belongs to another backup set.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This folder no longer holds the backup catalogue (kestrova.db) of the backups made there.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CatalogueReadTexts</name>
    <message>
        <source>⚠️ The backup catalogue is busy: another program is writing to it, so what it holds could not be read. Refresh to try again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>⚠️ The backup catalogue could not be read: </source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CatalogueRebuildTexts</name>
    <message>
        <source>Use the Rebuilt Catalogue</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The old catalogue was missing or could not be read, so the rebuilt one could not keep its identity: to Kestrova it is a new backup set, and backups into this folder are refused until it is used.

Use the rebuilt catalogue for the backups of this computer from now on?

Yes - Back up into it from now on
No - Leave the settings as they are (choosing the folder again in the Settings tab uses it too)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rebuild Failed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The catalogue could not be rebuilt:
%1

The old catalogue file is still in its place.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Catalogue Rebuilt</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nothing to Rebuild</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rebuild Cancelled</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Backup Running</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>. Rebuild the catalogue when the backup has finished.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rebuilding Catalogue</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reading the backup folders of %1 into a new catalogue...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>read</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>EmptySelectionQuestion</name>
    <message>
        <source>No Folders Selected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No folders are selected, so backups will copy nothing until you choose some.

You can also choose them later with &quot;Change Folders...&quot; on the Settings tab.

Continue without any folders?</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>FailedFilesTexts</name>
    <message>
        <source>Failed Files Report
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>   Error: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>   Time: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed Files:

</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed Files (%1 files)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>FileTreeItemTexts</name>
    <message>
        <source> [DELETED]</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>HistoryRowTexts</name>
    <message>
        <source>Date &amp; Time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Source Path</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Added</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Modified</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Deleted</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Status</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> (time unknown)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>NetworkFetcherTexts</name>
    <message>
        <source>%1 ms</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1 second</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 seconds</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The update document&apos;s address %1 is not an https address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server did not answer within %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The update document is larger than %1 bytes</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RebuildOfferTexts</name>
    <message>
        <source>This folder holds backups, but not their catalogue (kestrova.db):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The backup catalogue (kestrova.db) of this folder is empty, though the folder holds backups:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The backup catalogue (kestrova.db) of this folder is damaged (%1):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>⚠️ The backup folder holds backups, but not their catalogue (kestrova.db). Rebuild it from the backup folders to see and restore what they hold.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>⚠️ The backup catalogue (kestrova.db) is empty, though the backup folder holds backups. Rebuild it from the backup folders to see and restore what they hold.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>⚠️ The backup catalogue is damaged: %1 Rebuild it from the backup folders to see and restore what they hold.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Backup Catalogue Missing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Backup Catalogue Empty</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Backup Catalogue Damaged</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>

The backups themselves are still there. Kestrova can rebuild the catalogue from them: every stored copy becomes a version of its file again. The old catalogue file is kept beside the new one. Which files were deleted, and which failed, only the catalogue knew: the next backup finds the deletions again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rebuild Catalogue...</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RunEndTexts</name>
    <message>
        <source>1 file could not be backed up</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 files could not be backed up</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The Failed column of Recent Backups counts them: double-click its number to see which files could not be backed up, and why.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 B</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Backup completed: %1 %2, %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Backup completed with %1 failed %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Backup failed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Backup </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Backup failed: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kestrova</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Backup interrupted</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Backup in progress</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SettingsTabTexts</name>
    <message>
        <source>Start Kestrova when Windows starts</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;b&gt;Windows Context Menu Integration&lt;/b&gt;&lt;br&gt;Right-click any file in Windows Explorer to view all backed up versions.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;b&gt;Shutdown Menu Integration (3 Options)&lt;/b&gt;&lt;br&gt;Add &apos;Kestrova and Shutdown&apos; to multiple Windows locations for easy access.&lt;br&gt;Perfect for ensuring backups before shutting down.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;b&gt;1. Desktop Menu:&lt;/b&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;b&gt;2. Win+X Menu:&lt;/b&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;b&gt;3. Start Menu:&lt;/b&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start Kestrova when you log in</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;b&gt;File Manager Integration&lt;/b&gt;&lt;br&gt;Right-click any file in your file manager (Dolphin, Nautilus or Nemo) to view all backed up versions.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;b&gt;Shutdown Menu Integration (3 Options)&lt;/b&gt;&lt;br&gt;Add &apos;Kestrova and Shutdown&apos; to the desktop&apos;s menu, the file manager&apos;s folder menu and the application menu for easy access.&lt;br&gt;Perfect for ensuring backups before shutting down.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;b&gt;2. Folder Menu:&lt;/b&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;b&gt;3. Application Menu:&lt;/b&gt;</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ShellEntryMessages</name>
    <message>
        <source>Context menu installed successfully!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed to install context menu: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Context menu uninstalled successfully!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed to uninstall context menu: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shutdown menu installed successfully!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed to install shutdown menu: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shutdown menu uninstalled successfully!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed to uninstall shutdown menu: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Win+X menu installed successfully!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed to install Win+X menu: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Win+X menu uninstalled successfully!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed to uninstall Win+X menu: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start Menu shortcut created successfully!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed to create Start Menu shortcut: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start Menu shortcut removed successfully!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start Menu shortcut not found (already removed)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed to remove Start Menu shortcut: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>

You may need to run as administrator.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Folder menu installed successfully!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed to install folder menu: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Folder menu uninstalled successfully!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed to uninstall folder menu: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Application menu entry created successfully!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed to create application menu entry: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Application menu entry removed successfully!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Application menu entry not found (already removed)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed to remove application menu entry: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>

Please make sure that your data folder ($XDG_DATA_HOME, usually ~/.local/share) can be written.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SplashScreen</name>
    <message>
        <source>Starting...</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TaskProgressTexts</name>
    <message>
        <source>%1 of %2 files, %3 of %4 %5</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TimeRemainingTexts</name>
    <message>
        <source>a few seconds left</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>about %1 s left</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>about %1 min left</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>about %1 h left</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>about %1 h %2 min left</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>, estimating the time left...</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UpdateCheckTexts</name>
    <message>
        <source>The update document is not UTF-8 text</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The update document is not valid JSON (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The update document is not a JSON object</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The update document&apos;s &quot;version&quot; is not text</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The update document&apos;s &quot;download_url&quot; is not text</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The %1 version &quot;%2&quot; is not a sequence of whole numbers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update Check Failed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not check for updates. Please visit our website manually.

Error: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>running</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>latest</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The download address is not a web address (http or https)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No Updates</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You are running the latest version (%1).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update Available</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A new version (%1) is available!

Current version: %2
Latest version: %1

Would you like to download it now?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The download page could not be opened: %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WizardTexts</name>
    <message>
        <source>External Drive:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>USB hard drive or SSD - provides physical separation from your computer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cloud Storage:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Network Drive:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>NAS or network share - centralized backup for multiple computers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Check free space:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ensure your backup destination has enough space for your selected folders</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Best practice:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Use TWO backup locations (e.g., external drive + cloud) for maximum protection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Focus on your important data</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Typically: Documents, Pictures, Desktop, Downloads, and specific work folders</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Check your backup size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Make sure your selected folders will fit on your backup destination (external drive or cloud storage)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>First backup takes time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Depending on data size, the initial backup can take hours. Start it when you can leave your computer running (e.g., overnight). For laptops, plug into power!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Indexing is crucial</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>After copying files, Kestrova indexes them for fast recovery. This takes extra time during the first backup but is much quicker in future backups. This indexing is what makes file recovery possible!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cloud folders auto-skipped</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OneDrive, Google Drive, Dropbox folders are automatically excluded (they&apos;re already in the cloud!)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Multiple copies = better protection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Consider backing up to both cloud storage AND an external drive</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Test your backups</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Periodically try restoring a file to verify your backups are working</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;b&gt;🛡️ Windows Security Note:&lt;/b&gt; When first running Kestrova.exe, Windows Defender SmartScreen may show a warning because this is a new application that hasn&apos;t been widely installed yet. This is normal for new software. Click &quot;More info&quot; and then &quot;Run anyway&quot; to proceed. Kestrova is safe and does not contain malware.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;b&gt;🛡️ Security Note:&lt;/b&gt; Kestrova runs with your own user rights: it never needs root to back up your files, and it reads only the files your user account may read. Kestrova is safe and does not contain malware.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose which folders from your C: drive to include in your backup</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Don&apos;t backup the entire C: drive</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This includes Windows system files which don&apos;t need backing up</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>💡 &lt;i&gt;Pro tip: Junction points and shortcuts to other drives are automatically skipped to prevent loops!&lt;/i&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose which folders of this computer to include in your backup</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Don&apos;t backup the entire file system</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This includes the operating system&apos;s own files (/usr, /var), which don&apos;t need backing up</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>💡 &lt;i&gt;Pro tip: Symbolic links are automatically skipped to prevent loops, and so are the system&apos;s virtual folders such as /proc and /sys!&lt;/i&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select where to store your backups.

⚠️ IMPORTANT: Use a different drive for maximum protection!
Recommended: External drive (E:\), Network drive, or Cloud storage (Google Drive, OneDrive)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>E:\Backups or G:\My Drive\Kestrova</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Google Drive (G:\My Drive), OneDrive, Dropbox - accessible from anywhere, protected from hardware failure</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>⚠️ Backup is on the C: drive!

This is NOT recommended. If the C: drive fails, you&apos;ll lose both your files AND backups.

Are you sure you want to continue?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select where to store your backups.

⚠️ IMPORTANT: Use a different drive for maximum protection!
Recommended: External drive (mounted below /media), Network share, or a synchronised cloud folder (Nextcloud, Dropbox)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>/media/backup-drive/Kestrova or /mnt/nas/Kestrova</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A synchronised folder of Nextcloud or Dropbox, or an rclone mount - accessible from anywhere, protected from hardware failure</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>⚠️ Backup is on the system drive!

This is NOT recommended. If the system drive fails, you&apos;ll lose both your files AND backups.

Are you sure you want to continue?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start Kestrova when Windows starts (Recommended)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start Kestrova when you log in (Recommended)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kestrova::BackupLocationPage</name>
    <message>
        <source>Backup Location</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose where to store your backups</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>⚠️ Once setup is complete, changing the backup location will require rebuilding your entire backup history.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Backup Storage Location</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Browse...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>💾 Storage Location Tips</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>⚠️ &lt;i&gt;Never backup to the same drive as your source files!&lt;/i&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select Backup Directory</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Same Drive Warning</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot create backup directory:
%1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot use this folder as the backup directory:
%1

%2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kestrova::BackupTab</name>
    <message>
        <source>No folders selected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 and %2 more</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>

Excluded:
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>

Not full paths, so not backed up:
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Backup Log</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Status</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Source:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Backup:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Last Backup: Never</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Files: 0</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Size: 0 B</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Backup &amp;&amp; Shutdown</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>View Logs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Folder %v of %m</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%p% - %v/%m files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recent Backups</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel Backup</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Run Backup Now</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Free Space: unknown</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No backup directory is set.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The backup drive cannot be read: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Free Space: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Free space on the drive of the backup directory</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Folders Not Backed Up</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>These entries of the folder selection are not full paths, so they name no folder and are not backed up:

%1

An earlier version of Kestrova stored a folder whose name holds a comma as two entries. Open &quot;Change Folders...&quot; on the Settings tab, tick the folders you want to back up and press OK: the entries above are then removed.

The other folders are backed up as usual.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Last Backup: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Never</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Files: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Size: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Last Backup: unknown</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Files: unknown</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Size: unknown</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No Failed Files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No failed files recorded for this backup session.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed to load failed files list: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed files list copied to clipboard.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Backup Running</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A backup is already in progress.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Verify Running</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The backup is being verified. Run the backup when the check has finished, or stop the check with &quot;Cancel Verify&quot;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nothing was backed up.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Backup Error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The backup catalogue is busy: another program is writing to it. Nothing was backed up; run the backup again when that program has finished.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Backup failed: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Configuration Error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Source or backup directory not configured.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>[%1] Starting backup...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Initializing backup...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Backup Location Not Available</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The backup location is not available:

%1

%2

The drive that holds the backup may not be connected. Connect it and run the backup again; nothing was backed up.

To start a new backup set in this folder instead, choose it again as the backup directory in the Settings tab.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Are you sure you want to cancel the running backup?

The files copied so far are kept; the backup will be marked as failed, and the next backup copies the rest.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancelling...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>[%1] ⚠️ Cancelling backup...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Backing up: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copying: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>⚠️ %1; shutting down as asked. %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The Failed column of Recent Backups counts them.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Backup Failed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Backup completed with errors. Computer will NOT be shut down.

</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Backup Completed with Failed Files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Backup Complete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No Logs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No log file found at:
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No application could be found to open the log file.
You can open it yourself at:
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Backup &amp; Shutdown</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This will run a backup and then automatically shutdown your computer.

Are you sure you want to continue?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shutdown Cancelled</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Computer shutdown has been cancelled.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shutdown Error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed to shutdown computer: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Backup Verification Report
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>

Problems:
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>
Notes:
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel Verify</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Verify Backup</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stop the check; nothing in the backup changes either way</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Read every stored copy of the current versions and compare it with the catalogue. The backup is not changed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A backup is in progress. Verify the backup when it has finished.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Backup directory not configured.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>[%1] Verifying the stored copies in %2...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Verifying: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy %v of %m</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reading the catalogue...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%p% read</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>More findings follow; the list at the end holds them all.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>read</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>[%1] Verifying failed: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nothing was verified.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Verify Failed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The backup could not be verified:
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>[%1] Nothing was verified: no catalogue.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nothing to Verify</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There is no backup catalogue (kestrova.db) in:
%1

The drive that holds the backup may not be connected. Nothing was verified.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>[%1] Nothing was verified: a backup is running.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A backup is running on this backup folder (started by another program, such as kestrova-cli). Nothing was verified; verify the backup when it has finished.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>[%1] Nothing was verified: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot lock the backup folder: %1

Nothing was verified.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Backup Verification (1 problem)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Backup Verification (%1 problems)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Verify Cancelled</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Backup Verified</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kestrova::BackupWorker</name>
    <message>
        <source>Backup cancelled by user.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Backup completed, but %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Backup completed, but 1 entry of the folder selection was not backed up: it is not a full path. Choose the folder again with &quot;Change Folders...&quot; on the Settings tab.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Backup completed, but %1 entries of the folder selection were not backed up: they are not full paths. Choose the folders again with &quot;Change Folders...&quot; on the Settings tab.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Backup cancellation requested...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Initializing backup engine...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Backup failed: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Backup failed: unknown error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Backing up %1 selected folders...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Selected folders: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Excluded folders: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>
[%1/%2] Backing up: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>⚠️ Warning: Backup of %1 completed with errors</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>⚠️ Warning: %1 in %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Backup completed with some errors. Check the log.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>All folders backed up successfully!</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kestrova::CompletionPage</name>
    <message>
        <source>Setup Complete!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kestrova is ready to protect your files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;h2&gt;✓ All Set!&lt;/h2&gt;&lt;p&gt;Kestrova has been configured successfully.&lt;/p&gt;&lt;p&gt;&lt;b&gt;What happens next?&lt;/b&gt;&lt;/p&gt;&lt;ul&gt;&lt;li&gt;Your first backup will run when you click Finish&lt;/li&gt;&lt;li&gt;Scheduled backups will run automatically&lt;/li&gt;&lt;li&gt;You can restore files anytime from the Recovery tab&lt;/li&gt;&lt;li&gt;Kestrova will run in the background (system tray)&lt;/li&gt;&lt;/ul&gt;&lt;p&gt;&lt;b&gt;Remember:&lt;/b&gt; Your backup settings can be changed later in the Settings tab, but changing directories is NOT recommended.&lt;/p&gt;</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kestrova::ExclusionsPage</name>
    <message>
        <source>&lt;b&gt;Important Tips:&lt;/b&gt;&lt;ul&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select Folders to Backup</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Check the folders you want to back up. Uncheck folders to exclude them.
You can also exclude specific file types and large files.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Total backup size: Calculating...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>💡 Backup Best Practices</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>📚 &lt;a href=&quot;%1&quot; style=&quot;color: #4a90e2; text-decoration: none;&quot;&gt;&lt;b&gt;View all backup tips and best practices on our website&lt;/b&gt;&lt;/a&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Folder Selection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Refresh Tree</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select All</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Deselect All</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Calculate Size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File Exclusions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exclude file types (one per line, e.g., *.mp4, *.iso):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exclude files larger than:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> MB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Total backup size: %1 GB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Total backup size: %1 MB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Total backup size: 0 B (no folders selected)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Loading...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Total backup size: Select folders to calculate size</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kestrova::FolderRestoreDialog</name>
    <message>
        <source>Restore Folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Restore every file of %1 as it was at the moment below. Files are only written, never deleted; files already there are replaced only if you say so.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>As it was at:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>From the backups of:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Restore To</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The original location</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Another folder:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>(none chosen)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Restore</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select Folder to Restore Into</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kestrova::KestrovaGUI</name>
    <message>
        <source>Kestrova v%1 - Intelligent Backup Solution</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;About Kestrova</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Backup</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recovery</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Backup Error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Backup failed: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Backup failed: unknown error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close Kestrova</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>What would you like to do?

Yes - Minimize to system tray (keeps running)
No - Exit completely</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kestrova</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Application minimized to system tray. Right-click the tray icon to exit.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quit Kestrova</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Are you sure you want to quit Kestrova?

Scheduled backups will not run while the application is closed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show Kestrova</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Run Backup Now</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Backup and Shutdown</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kestrova
Last backup: Never</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>time unknown</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kestrova
Last backup: %1
%2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Backup Before Closing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Would you like to run a backup before Kestrova closes?

Yes - Run a backup now and close when it has finished
No - Close without a backup</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A backup is running. Stop it and quit?</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kestrova::OnboardingWizard</name>
    <message>
        <source>Kestrova Setup Wizard</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Finish &amp;&amp; Run First Backup</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kestrova::RecoveryTab</name>
    <message>
        <source>Reload file list from latest backup</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Type to search files...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File Structure</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Restore Folder...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Restore the selected folder as it was at a moment you choose</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Version History</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Date Modified</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Backup Date</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Status</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Restore to Original Location</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Restore to Custom Location...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Compare with Current 🔍</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>🔄 Refresh</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>✓ Refreshed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select a file to view versions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> (DELETED)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>, or </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> or </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Source or backup directory not configured.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File Not Found</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Current file does not exist:
%1

Cannot compare with a file that has been deleted.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed to extract backup version for comparison.

File: %1
Backup date: %2
Check the log file for details.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Backup file was not restored to temporary location.

Expected: %1
This may indicate a problem with the backup.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed to compare files:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Comparison Opened</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Files opened in %1:

Backup version: %2
Current version: %3

Temporary files will be cleaned up when you close Kestrova.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Launch Error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Found %1 but failed to launch it:
%2

Trying other tools...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No Diff Tool Found</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No comparison tool found (%1).

Would you like to open both files in their default application for manual comparison?

Backup version: %2
Current version: %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Folder Restore Report
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>
Into: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>

Not restored:
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1. %2
   Error: %3
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>
Already there, kept as they were:
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1 of the %1 files to restore already exists below:
%2

Replace it with the backed-up version as of %3?

Yes - Replace it
No - Keep it and restore the others
Cancel - Restore nothing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 of the %2 files to restore already exist below:
%3

Replace them with the backed-up versions as of %4?

Yes - Replace them
No - Keep them and restore the others
Cancel - Restore nothing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed to restore the folder:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nothing to Restore</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No file below %1 had been backed up by %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Replace Existing Files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Restoring Folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Restoring %1 as it was at %2 to %3...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>restored</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Restore Failed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The folder could not be restored:
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Folder Restore (1 file not restored)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Folder Restore (%1 files not restored)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>

Into: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>

The files already there were kept as they were.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Folder Restore Cancelled</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Folder Restored</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Catalogue Busy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Configuration Error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Database not loaded. Please configure backup directory in Settings.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File Not in Backup</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This file has not been backed up yet:

File: %1

Searched for: %2

Make sure this file has been included in a backup.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed to open file version history:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed to restore file:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Source directory not configured.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select Restore Location</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File information not found.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Confirm Restore</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Restore this version of:
%1

To: %2

⚠️ This will overwrite the existing file if it exists!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed to restore file. Check the logs for details.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Restore Complete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File restored successfully to:
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed to load file tree:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Current</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Previous</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed to load file versions:</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kestrova::ReportDialog</name>
    <message>
        <source>Copy to Clipboard</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copied</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The list was copied to the clipboard.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kestrova::SchedulePage</name>
    <message>
        <source>Backup Schedule</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Configure when backups should run automatically</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scheduled Backups</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enable automatic daily backups</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Backup time:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ask to run backup when closing Kestrova</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>💡 Tip: Daily automatic backups ensure your files are always protected. Kestrova runs in the background and uses minimal resources.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kestrova::SettingsTab</name>
    <message>
        <source>(No folders selected - click &apos;Change Folders&apos; to select)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>  (not a full path - not backed up)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Backup Directories</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>⚠️ &lt;b&gt;WARNING:&lt;/b&gt; Changing these directories is NOT recommended after initial setup.
Changing directories will require a complete rebuild of your backup history!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;b&gt;Folders to Backup:&lt;/b&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Change Folders...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;b&gt;Excluded Folders:&lt;/b&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Backup:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Change...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Backup Schedule</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enable automatic daily backups</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Backup time:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Run a missed backup when Kestrova starts</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Run scheduled backups even when Kestrova is not running</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The system starts the daily backup at the backup time, also while Kestrova is closed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ask to run backup when closing Kestrova</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Startup Options</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start minimized to system tray</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show system tray notifications</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Settings Saved</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your settings have been saved successfully.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Check for Updates</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>About &amp;&amp; Updates</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;b&gt;Kestrova Version:&lt;/b&gt; %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Visit Website</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Checking...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Change Source Folders</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This will open the folder selection wizard where you can choose which folders to back up.

Your backup history will remain intact.

Do you want to continue?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select Folders to Backup</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Folders Updated</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Successfully updated folder selection.

%1 folder(s) will be backed up.

Run a new backup to include the changes.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>⚠️ CRITICAL WARNING</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;b&gt;Changing the backup directory is a MAJOR change!&lt;/b&gt;&lt;br&gt;&lt;br&gt;This will:&lt;br&gt;• Start a completely new backup set&lt;br&gt;• Make your old backups inaccessible from the application&lt;br&gt;• Require storing all files again&lt;br&gt;&lt;br&gt;&lt;b&gt;Your old backups will remain on disk but won&apos;t be visible in Kestrova.&lt;/b&gt;&lt;br&gt;&lt;br&gt;Are you sure you want to do this?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select New Backup Directory</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot use this folder as the backup directory:
%1

%2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Backup Directory Changed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Backup directory has been changed.

The backups already in this folder are used from now on. Your old backups remain in the previous location but won&apos;t be visible in the application.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Backup directory has been changed.

A new backup will be created. Your old backups remain in the previous location but won&apos;t be visible in the application.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exclusion Patterns</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Files and folders matching these patterns will NOT be backed up:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add Pattern</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove Selected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Built-in pattern: always applied</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add Exclusion Pattern</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter file/folder pattern to exclude:
(e.g., *.tmp, .git, __pycache__)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>✓ Installed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>✗ Not Installed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Installation Failed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Uninstallation Failed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Desktop Integration</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Install Context Menu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Uninstall Context Menu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Install</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Uninstall</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;i&gt;Tip: the tray icon&apos;s menu also offers Backup and Shutdown.&lt;/i&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Administrator Required</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This feature requires administrator privileges to modify Windows registry.

Would you like to restart Kestrova as administrator?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed to restart as administrator: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Success</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Are you sure you want to remove the context menu integration?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Old Versions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove versions older than</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> days</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The newest version of every file is always kept, and the last version of a deleted file until it has been deleted for that many days.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scheduled Backup Error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not remove the system&apos;s task for scheduled backups:
%1

Until it is removed, the system may also start the daily backup.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not set up scheduled backups while Kestrova is not running:
%1

Kestrova runs the scheduled backups itself while it is running.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kestrova::ShutdownCountdownDialog</name>
    <message>
        <source>Computer will shutdown in %1 seconds...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>⚠️ %1. The computer shuts down as asked; the Failed column of Recent Backups counts them.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shutting Down</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Backup Complete!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel Shutdown</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kestrova::TaskProgressDialog</name>
    <message>
        <source>Starting...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancelling...</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kestrova::TaskWorker</name>
    <message>
        <source>unknown error</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kestrova::WelcomePage</name>
    <message>
        <source>Welcome to Kestrova</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Let&apos;s set up your intelligent backup solution</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;h2&gt;Protect Your Important Files&lt;/h2&gt;&lt;p&gt;Kestrova creates intelligent, space-efficient backups of your files.&lt;/p&gt;&lt;p&gt;&lt;b&gt;Key Features:&lt;/b&gt;&lt;/p&gt;&lt;ul&gt;&lt;li&gt;Automatic daily backups&lt;/li&gt;&lt;li&gt;Version history for every file&lt;/li&gt;&lt;li&gt;Easy file recovery&lt;/li&gt;&lt;li&gt;Minimal storage space required&lt;/li&gt;&lt;/ul&gt;&lt;p&gt;This wizard will guide you through the initial setup.&lt;/p&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Terms and Conditions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;p style=&quot;color: #c0392b;&quot;&gt;&lt;b&gt;⚠️ IMPORTANT LEGAL NOTICE&lt;/b&gt;&lt;/p&gt;&lt;p&gt;Kestrova is provided &quot;AS IS&quot; without warranty of any kind. We are NOT liable for any data loss, corruption, or failure to recover files. You are responsible for maintaining multiple backup copies of important data.&lt;/p&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>I have read and agree to the Terms of Service, Privacy Policy, and EULA. I understand that this software is provided without warranty and that I am responsible for maintaining multiple backup copies of my important data.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>View full terms at: &lt;a href=&quot;%1&quot;&gt;%2&lt;/a&gt;</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
