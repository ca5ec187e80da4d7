<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>Kelvorn</name>
    <message>
        <source>Exit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>Select USB Stick:</source>
        <translation>USB-Stick:</translation>
    </message>
    <message>
        <source>Select Disk:</source>
        <translation>Datenträger:</translation>
    </message>
    <message>
        <source>Show All</source>
        <translation>Alle zeigen</translation>
    </message>
    <message>
        <source>&amp;Show All</source>
        <translation>Alle &amp;zeigen</translation>
    </message>
    <message>
        <source>&amp;Removable Only</source>
        <translation>Nur &amp;Wechselmedien</translation>
    </message>
    <message>
        <source>Format</source>
        <translation>Formatieren</translation>
    </message>
    <message>
        <source>&amp;Format</source>
        <translation>&amp;Formatieren</translation>
    </message>
    <message>
        <source>Settings...</source>
        <translation>Optionen...</translation>
    </message>
    <message>
        <source>Se&amp;ttings...</source>
        <translation>&amp;Optionen...</translation>
    </message>
    <message>
        <source>About Kelvorn</source>
        <translation>Über Kelvorn</translation>
    </message>
    <message>
        <source>&amp;About Kelvorn...</source>
        <translation>Ü&amp;ber Kelvorn...</translation>
    </message>
    <message>
        <source>Check capacity...</source>
        <translation>Kapazität prüfen...</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Aktualisieren</translation>
    </message>
    <message>
        <source>No USB stick found: plug one in</source>
        <translation>Kein USB-Stick gefunden: bitte einen einstecken</translation>
    </message>
    <message>
        <source>Partition %1 of %2</source>
        <translation>Partition %1 von %2</translation>
    </message>
    <message>
        <source>Disk %1</source>
        <translation>Datenträger %1</translation>
    </message>
    <message>
        <source>Disk %1 (%2)</source>
        <translation>Datenträger %1 (%2)</translation>
    </message>
    <message>
        <source>%1, fixed</source>
        <translation>%1, fest eingebaut</translation>
    </message>
    <message>
        <source>fixed</source>
        <translation>fest eingebaut</translation>
    </message>
    <message>
        <source>%1 - fixed</source>
        <translation>%1 - fest eingebaut</translation>
    </message>
    <message>
        <source>%1 - %2</source>
        <translation>%1 - %2</translation>
    </message>
    <message>
        <source>%1 is no longer there: select a disk.</source>
        <translation>%1 ist nicht mehr da: bitte einen Datenträger wählen.</translation>
    </message>
    <message>
        <source>%1 is no longer there: it was removed after the list was made.</source>
        <translation>%1 ist nicht mehr da: er wurde entfernt, nachdem die Liste erstellt wurde.</translation>
    </message>
    <message>
        <source>Only removable disks are shown in the list.

Do you really want to list all disks ?</source>
        <translation>Die Liste zeigt nur Wechseldatenträger.

Wollen Sie wirklich alle Datenträger anzeigen?</translation>
    </message>
    <message>
        <source>Please select Disk</source>
        <translation>Bitte einen Datenträger wählen</translation>
    </message>
    <message>
        <source>Partitions:</source>
        <translation>Partitionen:</translation>
    </message>
    <message>
        <source>Enter different sizes</source>
        <translation>Größen eingeben</translation>
    </message>
    <message>
        <source>Enter different &amp;sizes</source>
        <translation>&amp;Größen eingeben</translation>
    </message>
    <message>
        <source>Partition %1:</source>
        <translation>Partition %1:</translation>
    </message>
    <message>
        <source>Label:</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>Size:</source>
        <translation>Gr.:</translation>
    </message>
    <message>
        <source>Files...</source>
        <translation>Dateien...</translation>
    </message>
    <message>
        <source>Check the real capacity of sticks first</source>
        <translation>Echte Kapazität von Sticks prüfen</translation>
    </message>
    <message>
        <source>Check the &amp;real capacity of sticks first</source>
        <translation>&amp;Echte Kapazität von Sticks prüfen</translation>
    </message>
    <message>
        <source>Table:</source>
        <translation>Tabelle</translation>
    </message>
    <message>
        <source>Align partitions to 1 MB</source>
        <translation>Auf 1 MB ausrichten</translation>
    </message>
    <message>
        <source>&amp;Align partitions to 1 MB</source>
        <translation>Auf 1 MB &amp;ausrichten</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>Standard</translation>
    </message>
    <message>
        <source>&amp;Default</source>
        <translation>&amp;Standard</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>Abbre&amp;chen</translation>
    </message>
    <message>
        <source>Cylinder</source>
        <translation>Zylinder</translation>
    </message>
    <message>
        <source>Files for Partition %1</source>
        <translation>Dateien für Partition %1</translation>
    </message>
    <message>
        <source>Enter no more than 12 characters.</source>
        <translation>Bitte nicht mehr als 12 Zeichen eingeben.</translation>
    </message>
    <message>
        <source>Please enter an integer.</source>
        <translation>Bitte eine ganze Zahl eingeben.</translation>
    </message>
    <message>
        <source>%1 cylinder (%2)</source>
        <translation>%1 Zylinder (%2)</translation>
    </message>
    <message>
        <source>%1 cylinders (%2)</source>
        <translation>%1 Zylinder (%2)</translation>
    </message>
    <message>
        <source>%1 left</source>
        <translation>%1 übrig</translation>
    </message>
    <message>
        <source>%1 too much</source>
        <translation>%1 zu viel</translation>
    </message>
    <message>
        <source>%1 of %2 entered, %3</source>
        <translation>%1 von %2, %3</translation>
    </message>
    <message>
        <source>%1 Cylinders, 1 Cylinder = %2</source>
        <translation>%1 Zylinder, 1 Zylinder = %2</translation>
    </message>
    <message>
        <source>The sizes add up to %1; the disk has %2.</source>
        <translation>Die Größen ergeben zusammen %1; der Datenträger hat %2.</translation>
    </message>
    <message>
        <source>%1 can take at most %2.</source>
        <translation>%1 kann höchstens %2 aufnehmen.</translation>
    </message>
    <message>
        <source>%1: on this disk FAT32 needs at least %2.</source>
        <translation>%1: Auf diesem Datenträger braucht FAT32 mindestens %2.</translation>
    </message>
    <message>
        <source>Wrong Sizes entered!</source>
        <translation>Falsche Größen eingegeben!</translation>
    </message>
    <message>
        <source>Size too big!</source>
        <translation>Größe zu groß!</translation>
    </message>
    <message>
        <source>Size must be at least 32 MB!</source>
        <translation>Die Größe muss mindestens 32 MB betragen!</translation>
    </message>
    <message>
        <source>%1 (cannot be read)</source>
        <translation>%1 (nicht lesbar)</translation>
    </message>
    <message>
        <source>%1 (not found)</source>
        <translation>%1 (nicht gefunden)</translation>
    </message>
    <message>
        <source>Label of Partition %1 %2</source>
        <translation>Bezeichnung von Partition %1 %2</translation>
    </message>
    <message>
        <source>is too long: a FAT32 label has at most 11 characters!</source>
        <translation>ist zu lang: Eine FAT32-Bezeichnung hat höchstens 11 Zeichen!</translation>
    </message>
    <message>
        <source>is not valid: a FAT32 label has printable ASCII characters only!</source>
        <translation>ist ungültig: Eine FAT32-Bezeichnung hat nur druckbare ASCII-Zeichen!</translation>
    </message>
    <message>
        <source>is not valid: a FAT32 label has none of &quot; * + , . / : ; &lt; = &gt; ? [ \ ] |</source>
        <translation>ist ungültig: Eine FAT32-Bezeichnung enthält keines von &quot; * + , . / : ; &lt; = &gt; ? [ \ ] |</translation>
    </message>
    <message>
        <source>is not valid: a FAT32 label does not begin with a space!</source>
        <translation>ist ungültig: Eine FAT32-Bezeichnung beginnt nicht mit einem Leerzeichen!</translation>
    </message>
    <message>
        <source>is too long: an ext2 label has at most 16 bytes of UTF-8!</source>
        <translation>ist zu lang: Eine ext2-Bezeichnung hat höchstens 16 Byte UTF-8!</translation>
    </message>
    <message>
        <source>is not valid: an ext2 label is UTF-8 text!</source>
        <translation>ist ungültig: Eine ext2-Bezeichnung ist UTF-8-Text!</translation>
    </message>
    <message>
        <source>is not valid: an ext2 label has no control characters!</source>
        <translation>ist ungültig: Eine ext2-Bezeichnung hat keine Steuerzeichen!</translation>
    </message>
    <message>
        <source>is too long: an exFAT label has at most 11 UTF-16 code units (a character past U+FFFF takes two)!</source>
        <translation>ist zu lang: Eine exFAT-Bezeichnung hat höchstens 11 UTF-16-Einheiten (ein Zeichen jenseits von U+FFFF braucht zwei)!</translation>
    </message>
    <message>
        <source>is not valid: an exFAT label is UTF-8 text!</source>
        <translation>ist ungültig: Eine exFAT-Bezeichnung ist UTF-8-Text!</translation>
    </message>
    <message>
        <source>is not valid: an exFAT label has no control characters and none of &quot; * / : &lt; &gt; ? \ |</source>
        <translation>ist ungültig: Eine exFAT-Bezeichnung hat keine Steuerzeichen und keines von &quot; * / : &lt; &gt; ? \ |</translation>
    </message>
    <message>
        <source>WARNING: All data on Disk %1 will be deleted!
Do you really want to format Disk %1 ?</source>
        <translation>WARNUNG: Alle Daten auf Datenträger %1 werden gelöscht!
Wollen Sie Datenträger %1 wirklich formatieren?</translation>
    </message>
    <message>
        <source>%1, mounted at %2</source>
        <translation>%1, eingehängt in %2</translation>
    </message>
    <message>
        <source>NTFS or exFAT</source>
        <translation>NTFS oder exFAT</translation>
    </message>
    <message>
        <source>Linux swap</source>
        <translation>Linux-Auslagerung</translation>
    </message>
    <message>
        <source>type 0x%1</source>
        <translation>Typ 0x%1</translation>
    </message>
    <message>
        <source>Its partition table could not be read.</source>
        <translation>Seine Partitionstabelle konnte nicht gelesen werden.</translation>
    </message>
    <message>
        <source>It holds no partitions now.</source>
        <translation>Er enthält zurzeit keine Partitionen.</translation>
    </message>
    <message>
        <source>On it now:</source>
        <translation>Zurzeit darauf:</translation>
    </message>
    <message>
        <source>After formatting, on a GPT partition table:</source>
        <translation>Nach dem Formatieren, in einer GPT-Partitionstabelle:</translation>
    </message>
    <message>
        <source>After formatting:</source>
        <translation>Nach dem Formatieren:</translation>
    </message>
    <message>
        <source>This disk is not removable: it may hold the system or other data you need.</source>
        <translation>Dieser Datenträger ist kein Wechselmedium: Er kann das System oder andere Daten enthalten, die Sie brauchen.</translation>
    </message>
    <message>
        <source>Use only the first %1</source>
        <translation>Nur die ersten %1 nutzen</translation>
    </message>
    <message>
        <source>Waiting for Disk %1 ...</source>
        <translation>Warte auf Datenträger %1 ...</translation>
    </message>
    <message>
        <source>Formatting %1 ...</source>
        <translation>Formatiere %1 ...</translation>
    </message>
    <message>
        <source>Writing Partition Table ...</source>
        <translation>Schreibe Partitionstabelle ...</translation>
    </message>
    <message>
        <source>Remount Drive ...</source>
        <translation>Binde Laufwerke neu ein ...</translation>
    </message>
    <message>
        <source>USB Stick successfully formatted</source>
        <translation>USB-Stick erfolgreich formatiert</translation>
    </message>
    <message>
        <source>The system has not yet seen the new partitions: unplug the stick and plug it in again.</source>
        <translation>Das System hat die neuen Partitionen noch nicht erkannt: Ziehen Sie den Stick ab und stecken Sie ihn wieder ein.</translation>
    </message>
    <message>
        <source>Selected Disk is not a removable medium</source>
        <translation>Der gewählte Datenträger ist kein Wechselmedium</translation>
    </message>
    <message>
        <source>can&apos;t open device</source>
        <translation>Gerät kann nicht geöffnet werden</translation>
    </message>
    <message>
        <source>can&apos;t create disk</source>
        <translation>Datenträger kann nicht angelegt werden</translation>
    </message>
    <message>
        <source>can&apos;t get drive geometry</source>
        <translation>Geometrie des Laufwerks kann nicht gelesen werden</translation>
    </message>
    <message>
        <source>can&apos;t get disk layout</source>
        <translation>Aufteilung des Datenträgers kann nicht gelesen werden</translation>
    </message>
    <message>
        <source>can&apos;t update disk properties</source>
        <translation>Eigenschaften des Datenträgers können nicht aufgefrischt werden</translation>
    </message>
    <message>
        <source>can&apos;t flush device</source>
        <translation>Gepufferte Daten können nicht auf das Gerät geschrieben werden</translation>
    </message>
    <message>
        <source>can&apos;t write partition table</source>
        <translation>Partitionstabelle kann nicht geschrieben werden</translation>
    </message>
    <message>
        <source>can&apos;t format unused partition</source>
        <translation>Unbenutzte Partition kann nicht formatiert werden</translation>
    </message>
    <message>
        <source>can&apos;t format partition: %1</source>
        <translation>Partition kann nicht formatiert werden: %1</translation>
    </message>
    <message>
        <source>can&apos;t verify Disk %1</source>
        <translation>Datenträger %1 kann nicht überprüft werden</translation>
    </message>
    <message>
        <source>write error</source>
        <translation>Schreibfehler</translation>
    </message>
    <message>
        <source>read error</source>
        <translation>Lesefehler</translation>
    </message>
    <message>
        <source>Format Error 2</source>
        <translation>Formatierungsfehler 2</translation>
    </message>
    <message>
        <source>Format Error 3</source>
        <translation>Formatierungsfehler 3</translation>
    </message>
    <message>
        <source>Files don&apos;t fit</source>
        <translation>Die Dateien passen nicht</translation>
    </message>
    <message>
        <source>%1: no FAT32 layout fits %2 bytes</source>
        <translation>%1: Kein FAT32-Aufbau passt in %2 Byte</translation>
    </message>
    <message>
        <source>The disk is too small for a GPT partition table.</source>
        <translation>Der Datenträger ist zu klein für eine GPT-Partitionstabelle.</translation>
    </message>
    <message>
        <source>The disk reports no usable geometry.</source>
        <translation>Der Datenträger meldet keine brauchbare Geometrie.</translation>
    </message>
    <message>
        <source>The disk is too large for an MBR partition table: with %1-byte sectors an MBR addresses only its first %2 TiB.</source>
        <translation>Der Datenträger ist zu groß für eine MBR-Partitionstabelle: Mit Sektoren von %1 Byte erreicht ein MBR nur seine ersten %2 TiB.</translation>
    </message>
    <message>
        <source>A disk can hold 1 to %1 partitions, not %2.</source>
        <translation>Ein Datenträger kann 1 bis %1 Partitionen haben, nicht %2.</translation>
    </message>
    <message>
        <source>The partitions need %1 cylinders, but the disk has only %2.</source>
        <translation>Die Partitionen brauchen %1 Zylinder, der Datenträger hat aber nur %2.</translation>
    </message>
    <message>
        <source>read at byte %1 failed</source>
        <translation>Lesen bei Byte %1 fehlgeschlagen</translation>
    </message>
    <message>
        <source>sector %1 reads back other than written</source>
        <translation>Sektor %1 liest sich anders zurück als geschrieben</translation>
    </message>
    <message>
        <source>the rewrite of the disk&apos;s first bytes failed</source>
        <translation>das erneute Schreiben der ersten Bytes des Datenträgers ist fehlgeschlagen</translation>
    </message>
    <message>
        <source>the disk&apos;s table is not an MBR table</source>
        <translation>die Tabelle des Datenträgers ist keine MBR-Tabelle</translation>
    </message>
    <message>
        <source>the table has no entry %1 (it holds %2)</source>
        <translation>die Tabelle hat keinen Eintrag %1 (sie hat %2)</translation>
    </message>
    <message>
        <source>entry %1 of the table is empty (it starts at byte %2 and is %3 bytes long)</source>
        <translation>Eintrag %1 der Tabelle ist leer (er beginnt bei Byte %2 und ist %3 Byte lang)</translation>
    </message>
    <message>
        <source>entry %1 of the table is shorter than 1 KiB (it starts at byte %2 and is %3 bytes long)</source>
        <translation>Eintrag %1 der Tabelle ist kürzer als 1 KiB (er beginnt bei Byte %2 und ist %3 Byte lang)</translation>
    </message>
    <message>
        <source>can&apos;t store the plan in %1</source>
        <translation>Der Plan kann nicht gespeichert werden in %1</translation>
    </message>
    <message>
        <source>Files for Partition %1: %2</source>
        <translation>Dateien für Partition %1: %2</translation>
    </message>
    <message>
        <source>Files for Partition %1 need %2, it holds %3</source>
        <translation>Dateien für Partition %1 brauchen %2, sie fasst %3</translation>
    </message>
    <message>
        <source>Files for Partition %1 need %2 inodes, it has %3</source>
        <translation>Dateien für Partition %1 brauchen %2 Inodes, sie hat %3</translation>
    </message>
    <message>
        <source>Check the capacity of %1 ?
Its volumes are unmounted for the check; the data on it is kept.</source>
        <translation>Die Kapazität von %1 prüfen?
Seine Laufwerke werden für die Prüfung ausgehängt; die Daten darauf bleiben erhalten.</translation>
    </message>
    <message>
        <source>Checking the capacity of %1 ...</source>
        <translation>Prüfe die Kapazität von %1 ...</translation>
    </message>
    <message>
        <source>can&apos;t check the capacity of %1</source>
        <translation>Die Kapazität von %1 kann nicht geprüft werden</translation>
    </message>
    <message>
        <source>%1 holds the capacity it reports.</source>
        <translation>%1 fasst die Kapazität, die er meldet.</translation>
    </message>
    <message>
        <source>%1 reports %2 but holds only %3!</source>
        <translation>%1 meldet %2, fasst aber nur %3!</translation>
    </message>
    <message>
        <source>%1 is an image file: not checked</source>
        <translation>%1 ist eine Abbilddatei: nicht geprüft</translation>
    </message>
    <message>
        <source>Reported capacity: %1</source>
        <translation>Gemeldete Kapazität: %1</translation>
    </message>
    <message>
        <source>Real capacity: %1</source>
        <translation>Echte Kapazität: %1</translation>
    </message>
    <message>
        <source>Probe blocks: %1</source>
        <translation>Prüfblöcke: %1</translation>
    </message>
    <message>
        <source>Time: %1</source>
        <translation>Zeit: %1</translation>
    </message>
    <message>
        <source>%1 GB as sold</source>
        <translation>%1 GB laut Verpackung</translation>
    </message>
    <message>
        <source>Data past its first %1 is lost: return the stick, or format only its first %1.</source>
        <translation>Daten hinter den ersten %1 gehen verloren: Geben Sie den Stick zurück oder formatieren Sie nur die ersten %1.</translation>
    </message>
    <message>
        <source>can&apos;t keep the probe blocks&apos; contents in %1: %2</source>
        <translation>Der Inhalt der Prüfblöcke kann nicht in %1 gesichert werden: %2</translation>
    </message>
    <message>
        <source>stopped</source>
        <translation>abgebrochen</translation>
    </message>
    <message>
        <source>a request to the disk failed</source>
        <translation>eine Anfrage an den Datenträger ist fehlgeschlagen</translation>
    </message>
    <message>
        <source>can&apos;t put back the blocks an earlier check left: %1</source>
        <translation>Die Blöcke einer früheren Prüfung können nicht zurückgeschrieben werden: %1</translation>
    </message>
    <message>
        <source>not authorized</source>
        <translation>nicht berechtigt</translation>
    </message>
    <message>
        <source>not authorized (%1)</source>
        <translation>nicht berechtigt (%1)</translation>
    </message>
    <message>
        <source>can&apos;t unmount %1: %2</source>
        <translation>%1 kann nicht ausgehängt werden: %2</translation>
    </message>
    <message>
        <source>can&apos;t stop the swap area %1: %2</source>
        <translation>Der Auslagerungsbereich %1 kann nicht beendet werden: %2</translation>
    </message>
    <message>
        <source>can&apos;t create %1: %2</source>
        <translation>%1 kann nicht angelegt werden: %2</translation>
    </message>
    <message>
        <source>can&apos;t size %1: %2</source>
        <translation>Die Größe von %1 kann nicht gesetzt werden: %2</translation>
    </message>
    <message>
        <source>%1: the file became shorter while it was copied</source>
        <translation>%1: Die Datei wurde beim Kopieren kürzer</translation>
    </message>
    <message>
        <source>%1: no answer from the file&apos;s file system within %2 second</source>
        <translation>%1: keine Antwort vom Dateisystem der Datei innerhalb von %2 Sekunde</translation>
    </message>
    <message>
        <source>%1: no answer from the file&apos;s file system within %2 seconds</source>
        <translation>%1: keine Antwort vom Dateisystem der Datei innerhalb von %2 Sekunden</translation>
    </message>
    <message>
        <source>%1: changed while it was copied</source>
        <translation>%1: wurde beim Kopieren verändert</translation>
    </message>
    <message>
        <source>%1: no such folder</source>
        <translation>%1: Diesen Ordner gibt es nicht</translation>
    </message>
    <message>
        <source>%1: FAT32 can&apos;t hold this name (%2)</source>
        <translation>%1: FAT32 kann diesen Namen nicht aufnehmen (%2)</translation>
    </message>
    <message>
        <source>too big for FAT32: %1 (%2 bytes)</source>
        <translation>zu groß für FAT32: %1 (%2 Byte)</translation>
    </message>
    <message>
        <source>%1 and %2: FAT32 can&apos;t hold both names (FAT does not tell letter case apart)</source>
        <translation>%1 und %2: FAT32 kann nicht beide Namen aufnehmen (FAT unterscheidet Groß- und Kleinschreibung nicht)</translation>
    </message>
    <message>
        <source>%1: FAT32 can&apos;t hold this folder (it needs %2 directory entries, at most %3)</source>
        <translation>%1: FAT32 kann diesen Ordner nicht aufnehmen (er braucht %2 Verzeichniseinträge, höchstens %3)</translation>
    </message>
    <message>
        <source>%1: exFAT can&apos;t hold this name (%2)</source>
        <translation>%1: exFAT kann diesen Namen nicht aufnehmen (%2)</translation>
    </message>
    <message>
        <source>%1 and %2: exFAT can&apos;t hold both names (exFAT does not tell letter case apart)</source>
        <translation>%1 und %2: exFAT kann nicht beide Namen aufnehmen (exFAT unterscheidet Groß- und Kleinschreibung nicht)</translation>
    </message>
    <message>
        <source>%1: exFAT can&apos;t hold this folder (its entries take %2 bytes, at most 268435456)</source>
        <translation>%1: exFAT kann diesen Ordner nicht aufnehmen (seine Einträge brauchen %2 Byte, höchstens 268435456)</translation>
    </message>
    <message>
        <source>contains a control character</source>
        <translation>enthält ein Steuerzeichen</translation>
    </message>
    <message>
        <source>contains &apos;%1&apos;</source>
        <translation>enthält &apos;%1&apos;</translation>
    </message>
    <message>
        <source>ends with a dot</source>
        <translation>endet mit einem Punkt</translation>
    </message>
    <message>
        <source>ends with a space</source>
        <translation>endet mit einem Leerzeichen</translation>
    </message>
    <message>
        <source>is not UTF-8 text</source>
        <translation>ist kein UTF-8-Text</translation>
    </message>
    <message>
        <source>is longer than 255 characters</source>
        <translation>ist länger als 255 Zeichen</translation>
    </message>
    <message>
        <source>is empty</source>
        <translation>ist leer</translation>
    </message>
    <message>
        <source>is . or ..</source>
        <translation>ist . oder ..</translation>
    </message>
    <message>
        <source>is longer than 255 UTF-16 code units (%1)</source>
        <translation>ist länger als 255 UTF-16-Einheiten (%1)</translation>
    </message>
    <message>
        <source>%1: name longer than 255 bytes</source>
        <translation>%1: Name länger als 255 Byte</translation>
    </message>
    <message>
        <source>%1: the file system keeps its own lost+found there</source>
        <translation>%1: Das Dateisystem hat dort sein eigenes lost+found</translation>
    </message>
    <message>
        <source>no free inode left for the files</source>
        <translation>kein freier Inode mehr für die Dateien</translation>
    </message>
    <message>
        <source>no free block left for the files</source>
        <translation>kein freier Block mehr für die Dateien</translation>
    </message>
    <message>
        <source>lost+found is missing</source>
        <translation>lost+found fehlt</translation>
    </message>
    <message>
        <source>%1: link target too long</source>
        <translation>%1: Ziel der Verknüpfung zu lang</translation>
    </message>
    <message>
        <source>%1 of %2: %3</source>
        <translation>%1 von %2: %3</translation>
    </message>
    <message>
        <source>write at byte %1</source>
        <translation>Schreiben bei Byte %1</translation>
    </message>
    <message>
        <source>read at byte %1</source>
        <translation>Lesen bei Byte %1</translation>
    </message>
    <message>
        <source>seek to byte %1</source>
        <translation>Positionieren auf Byte %1</translation>
    </message>
    <message>
        <source>uncached read at byte %1</source>
        <translation>ungepuffertes Lesen bei Byte %1</translation>
    </message>
    <message>
        <source>beyond the largest file offset</source>
        <translation>jenseits der größten Dateiposition</translation>
    </message>
    <message>
        <source>out of memory</source>
        <translation>kein Speicher mehr frei</translation>
    </message>
    <message>
        <source>re-read of the partitions</source>
        <translation>erneutes Einlesen der Partitionen</translation>
    </message>
    <message>
        <source>the kernel&apos;s partitions differ from the table</source>
        <translation>die Partitionen des Kernels weichen von der Tabelle ab</translation>
    </message>
    <message>
        <source>%1: can&apos;t lock the disk: %2</source>
        <translation>%1: Der Datenträger kann nicht gesperrt werden: %2</translation>
    </message>
    <message>
        <source>is %1, not %2</source>
        <translation>ist %1, nicht %2</translation>
    </message>
    <message>
        <source>a regular file</source>
        <translation>eine gewöhnliche Datei</translation>
    </message>
    <message>
        <source>a block device</source>
        <translation>ein Blockgerät</translation>
    </message>
    <message>
        <source>a directory</source>
        <translation>ein Ordner</translation>
    </message>
    <message>
        <source>a FIFO</source>
        <translation>eine FIFO</translation>
    </message>
    <message>
        <source>a socket</source>
        <translation>ein Socket</translation>
    </message>
    <message>
        <source>a character device</source>
        <translation>ein zeichenorientiertes Gerät</translation>
    </message>
    <message>
        <source>a special file</source>
        <translation>eine Spezialdatei</translation>
    </message>
    <message>
        <source>a disk image file</source>
        <translation>eine Abbilddatei</translation>
    </message>
    <message>
        <source>not a disk&apos;s name</source>
        <translation>kein Name eines Datenträgers</translation>
    </message>
    <message>
        <source>no such disk</source>
        <translation>diesen Datenträger gibt es nicht</translation>
    </message>
    <message>
        <source>not the device of the disk %1</source>
        <translation>nicht das Gerät des Datenträgers %1</translation>
    </message>
    <message>
        <source>%1: the disk is in use (%2)</source>
        <translation>%1: Der Datenträger ist in Benutzung (%2)</translation>
    </message>
    <message>
        <source>another program holds it open exclusively</source>
        <translation>ein anderes Programm hält ihn exklusiv geöffnet</translation>
    </message>
    <message>
        <source>held by %1</source>
        <translation>belegt von %1</translation>
    </message>
    <message>
        <source>%1: can&apos;t claim the disk: %2</source>
        <translation>%1: Der Datenträger kann nicht belegt werden: %2</translation>
    </message>
    <message>
        <source>%1 is mounted at %2 and stays mounted (in use)</source>
        <translation>%1 ist in %2 eingehängt und bleibt eingehängt (in Benutzung)</translation>
    </message>
    <message>
        <source>%1 is in use as swap</source>
        <translation>%1 wird als Auslagerung benutzt</translation>
    </message>
    <message>
        <source>The disk is too large for an MBR partition table: with %1-byte sectors the partitions must lie within the first %2 TiB.</source>
        <translation>Der Datenträger ist zu groß für eine MBR-Partitionstabelle: Mit Sektoren von %1 Byte müssen die Partitionen in den ersten %2 TiB liegen.</translation>
    </message>
    <message>
        <source>The disk is too small for %1 partitions: it has %2 cylinders, and every partition needs at least one.</source>
        <translation>Der Datenträger ist zu klein für %1 Partitionen: Er hat %2 Zylinder, und jede Partition braucht mindestens einen.</translation>
    </message>
    <message>
        <source>Partition %1 has no size: every partition needs at least one cylinder.</source>
        <translation>Partition %1 hat keine Größe: Jede Partition braucht mindestens einen Zylinder.</translation>
    </message>
    <message>
        <source>Partition %1 needs at least 2 MiB: the first MiB of a logical partition&apos;s room holds its EBR.</source>
        <translation>Partition %1 braucht mindestens 2 MiB: Das erste MiB des Raums einer logischen Partition enthält ihren EBR.</translation>
    </message>
    <message>
        <source>Partition %1 has no size: every partition needs whole MiB, at least one.</source>
        <translation>Partition %1 hat keine Größe: Jede Partition braucht ganze MiB, mindestens eines.</translation>
    </message>
    <message>
        <source>The partitions need %1, but %2 leaves %3 of the disk for them.</source>
        <translation>Die Partitionen brauchen %1, aber %2 lässt ihnen nur %3 des Datenträgers.</translation>
    </message>
    <message>
        <source>an MBR partition table on 1 MiB boundaries</source>
        <translation>eine MBR-Partitionstabelle an 1-MiB-Grenzen</translation>
    </message>
    <message>
        <source>the GPT partition table</source>
        <translation>die GPT-Partitionstabelle</translation>
    </message>
    <message>
        <source>%1 is in use (%2)</source>
        <translation>%1 ist in Benutzung (%2)</translation>
    </message>
    <message>
        <source>open, mounted, swap, or held by another device</source>
        <translation>geöffnet, eingehängt, Auslagerung oder von einem anderen Gerät belegt</translation>
    </message>
    <message>
        <source>%1: the disk is in use (attached to %2; format %2 instead)</source>
        <translation>%1: Der Datenträger ist in Benutzung (mit %2 verbunden; formatieren Sie stattdessen %2)</translation>
    </message>
    <message>
        <source>can&apos;t lock volume %1 of Disk %2</source>
        <translation>Laufwerk %1 von Datenträger %2 kann nicht gesperrt werden</translation>
    </message>
    <message>
        <source>the udisks2 service opened another device than %1</source>
        <translation>der Dienst udisks2 hat ein anderes Gerät als %1 geöffnet</translation>
    </message>
    <message>
        <source>no answer from the udisks2 service</source>
        <translation>keine Antwort vom Dienst udisks2</translation>
    </message>
    <message>
        <source>no system bus</source>
        <translation>kein Systembus</translation>
    </message>
    <message>
        <source>the udisks2 service is not running</source>
        <translation>der Dienst udisks2 läuft nicht</translation>
    </message>
    <message>
        <source>the udisks2 service returned no file descriptor</source>
        <translation>der Dienst udisks2 hat keinen Dateideskriptor geliefert</translation>
    </message>
    <message>
        <source>the udisks2 service offers no such disk</source>
        <translation>der Dienst udisks2 bietet diesen Datenträger nicht an</translation>
    </message>
    <message>
        <source>is %1, not a settings file</source>
        <translation>ist %1, keine Einstellungsdatei</translation>
    </message>
    <message>
        <source>%1 is %2, not a folder</source>
        <translation>%1 ist %2, kein Ordner</translation>
    </message>
    <message>
        <source>the file could not be written</source>
        <translation>die Datei konnte nicht geschrieben werden</translation>
    </message>
    <message>
        <source>Format cancelled. Partition 1 is not formatted: format the stick again.</source>
        <translation>Formatieren abgebrochen. Partition 1 ist nicht formatiert: Formatieren Sie den Stick erneut.</translation>
    </message>
    <message>
        <source>Format cancelled. Partitions %1 are not formatted: format the stick again.</source>
        <translation>Formatieren abgebrochen. Die Partitionen %1 sind nicht formatiert: Formatieren Sie den Stick erneut.</translation>
    </message>
    <message>
        <source>Format cancelled. Every partition is formatted.</source>
        <translation>Formatieren abgebrochen. Jede Partition ist formatiert.</translation>
    </message>
    <message>
        <source>Format cancelled. Partition 1 is formatted, %1 is not: format the stick again.</source>
        <translation>Formatieren abgebrochen. Partition 1 ist formatiert, %1 nicht: Formatieren Sie den Stick erneut.</translation>
    </message>
    <message>
        <source>Format cancelled. Partition 1 is formatted, %1 are not: format the stick again.</source>
        <translation>Formatieren abgebrochen. Partition 1 ist formatiert, %1 nicht: Formatieren Sie den Stick erneut.</translation>
    </message>
    <message>
        <source>Format cancelled. Partitions %1 are formatted, %2 is not: format the stick again.</source>
        <translation>Formatieren abgebrochen. Die Partitionen %1 sind formatiert, %2 nicht: Formatieren Sie den Stick erneut.</translation>
    </message>
    <message>
        <source>Format cancelled. Partitions %1 are formatted, %2 are not: format the stick again.</source>
        <translation>Formatieren abgebrochen. Die Partitionen %1 sind formatiert, %2 nicht: Formatieren Sie den Stick erneut.</translation>
    </message>
    <message>
        <source>Format cancelled: nothing was written, Disk %1 is as it was.</source>
        <translation>Formatieren abgebrochen: Nichts wurde geschrieben, Datenträger %1 ist unverändert.</translation>
    </message>
    <message>
        <source>%1 could not be written: the stick is now half-written.</source>
        <translation>%1 konnte nicht geschrieben werden: Der Stick ist jetzt nur halb beschrieben.</translation>
    </message>
    <message>
        <source>Check the stick and the folder it is filled from, then format the stick again.</source>
        <translation>Prüfen Sie den Stick und den Ordner, aus dem er gefüllt wird, und formatieren Sie den Stick dann erneut.</translation>
    </message>
    <message>
        <source>Check the stick (plug it in again, or into another port), then format it again.</source>
        <translation>Prüfen Sie den Stick (stecken Sie ihn neu ein, oder in einen anderen Anschluss) und formatieren Sie ihn dann erneut.</translation>
    </message>
    <message>
        <source>the run was cancelled</source>
        <translation>der Lauf wurde abgebrochen</translation>
    </message>
    <message>
        <source>Stopping at the next safe point ...</source>
        <translation>Halte am nächsten sicheren Punkt an ...</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 von %2</translation>
    </message>
    <message>
        <source>%1 of %2, %3/s</source>
        <translation>%1 von %2, %3/s</translation>
    </message>
    <message>
        <source>%1 of %2, %3/s, %4 left</source>
        <translation>%1 von %2, %3/s, noch %4</translation>
    </message>
    <message>
        <source>%1, 1 file copied</source>
        <translation>%1, 1 Datei kopiert</translation>
    </message>
    <message>
        <source>%1, %2 files copied</source>
        <translation>%1, %2 Dateien kopiert</translation>
    </message>
    <message>
        <source>%1, not formatted</source>
        <translation>%1, nicht formatiert</translation>
    </message>
    <message>
        <source>Time taken: %1</source>
        <translation>Benötigte Zeit: %1</translation>
    </message>
    <message>
        <source>Only the first %1 of the disk are used: the real size it holds.</source>
        <translation>Nur die ersten %1 des Datenträgers werden genutzt: die echte Größe, die er fasst.</translation>
    </message>
    <message>
        <source>%1, with the files of %2 (%3)</source>
        <translation>%1, mit den Dateien aus %2 (%3)</translation>
    </message>
    <message>
        <source>&amp;Check capacity...</source>
        <translation>&amp;Kapazität prüfen...</translation>
    </message>
    <message>
        <source>No USB stick found: plug one in, or Show All to list every disk</source>
        <translation>Kein USB-Stick gefunden: Stecken Sie einen ein, oder wählen Sie „Alle zeigen“, um jeden Datenträger zu sehen</translation>
    </message>
    <message>
        <source>No disk found</source>
        <translation>Kein Datenträger gefunden</translation>
    </message>
    <message>
        <source>A quick check of %1 probe blocks in %2, spread over the disk: it finds a disk that holds less than it reports, not a thorough test of every sector.</source>
        <translation>Eine schnelle Prüfung mit %1 Prüfblöcken in %2, über den Datenträger verteilt: Sie findet einen Datenträger, der weniger fasst, als er meldet, ist aber keine gründliche Prüfung jedes Sektors.</translation>
    </message>
    <message>
        <source>Check the capacity of %1?
Its volumes are unmounted for the check; the data on it is kept.</source>
        <translation>Die Kapazität von %1 prüfen?
Seine Laufwerke werden für die Prüfung ausgehängt; die Daten darauf bleiben erhalten.</translation>
    </message>
    <message>
        <source>All %1 to Partition 1</source>
        <translation>Alle %1 für Partition 1</translation>
    </message>
    <message>
        <source>the rest (%1) to Partition %2</source>
        <translation>der Rest (%1) für Partition %2</translation>
    </message>
    <message>
        <source>Sizes in MB: %1 in all</source>
        <translation>Größen in MB: %1 insgesamt</translation>
    </message>
    <message>
        <source>The sizes add up to %1; they must add up to %2.</source>
        <translation>Die Größen ergeben zusammen %1; sie müssen %2 ergeben.</translation>
    </message>
    <message>
        <source>%1 needs at least %2.</source>
        <translation>%1 braucht mindestens %2.</translation>
    </message>
    <message>
        <source>beyond the end of the disk</source>
        <translation>jenseits des Endes des Datenträgers</translation>
    </message>
    <message>
        <source>%1: the disk is in use (its image file %2 is locked by another program)</source>
        <translation>%1: Der Datenträger ist in Benutzung (seine Abbilddatei %2 ist von einem anderen Programm gesperrt)</translation>
    </message>
    <message>
        <source>%1 is not a physical disk</source>
        <translation>%1 ist kein physischer Datenträger</translation>
    </message>
    <message>
        <source>Free</source>
        <translation>Frei</translation>
    </message>
    <message>
        <source>Free space, %1</source>
        <translation>Freier Platz, %1</translation>
    </message>
    <message>
        <source>Run as administrator, or start the udisks2 service, to see disks</source>
        <translation>Starten Sie das Programm als Administrator oder den Dienst udisks2, um Datenträger zu sehen</translation>
    </message>
    <message>
        <source>the disk is in use (another program holds its lock)</source>
        <translation>der Datenträger ist in Benutzung (ein anderes Programm hält seine Sperre)</translation>
    </message>
    <message>
        <source>exFAT takes sectors of 512 to 4096 bytes, the disk has %1</source>
        <translation>exFAT nimmt Sektoren von 512 bis 4096 Byte, der Datenträger hat %1</translation>
    </message>
    <message>
        <source>the partition does not start on a sector</source>
        <translation>die Partition beginnt nicht an einem Sektor</translation>
    </message>
    <message>
        <source>exFAT needs at least %1 MiB, the partition has %2 bytes</source>
        <translation>exFAT braucht mindestens %1 MiB, die Partition hat %2 Byte</translation>
    </message>
    <message>
        <source>the FAT and its alignment leave no room for clusters in %1 bytes</source>
        <translation>die FAT und ihre Ausrichtung lassen in %1 Byte keinen Platz für Cluster</translation>
    </message>
    <message>
        <source>only %1 clusters fit</source>
        <translation>nur %1 Cluster passen</translation>
    </message>
    <message>
        <source>can&apos;t allocate tables</source>
        <translation>Tabellen können nicht angelegt werden</translation>
    </message>
    <message>
        <source>can&apos;t initialize superblock</source>
        <translation>Superblock kann nicht angelegt werden</translation>
    </message>
    <message>
        <source>no ext2 group layout fits %1 bytes</source>
        <translation>kein ext2-Gruppenaufbau passt in %1 Byte</translation>
    </message>
    <message>
        <source>%1 sectors of %2 bytes, more than a FAT32 volume can count (4294967295)</source>
        <translation>%1 Sektoren von %2 Byte, mehr als ein FAT32-Laufwerk zählen kann (4294967295)</translation>
    </message>
    <message>
        <source>a sector size of %1 bytes</source>
        <translation>eine Sektorgröße von %1 Byte</translation>
    </message>
    <message>
        <source>--table gpt writes a GPT partition table, which addresses the whole disk</source>
        <translation>--table gpt schreibt eine GPT-Partitionstabelle, die den ganzen Datenträger erreicht</translation>
    </message>
    <message>
        <source>%1 is not a whole-disk block device</source>
        <translation>%1 ist kein Blockgerät eines ganzen Datenträgers</translation>
    </message>
    <message>
        <source>%1 is not one of the disks &apos;kelvorn-cli list --all&apos; shows</source>
        <translation>%1 ist keiner der Datenträger, die &apos;kelvorn-cli list --all&apos; zeigt</translation>
    </message>
    <message>
        <source>%1: not a regular file</source>
        <translation>%1: keine gewöhnliche Datei</translation>
    </message>
    <message>
        <source>%1: not a physical disk</source>
        <translation>%1: kein physischer Datenträger</translation>
    </message>
    <message>
        <source>%1 is not a physical disk (\\.\PhysicalDriveN)</source>
        <translation>%1 ist kein physischer Datenträger (\\.\PhysicalDriveN)</translation>
    </message>
    <message>
        <source>the disk takes MBR partition tables only</source>
        <translation>der Datenträger nimmt nur MBR-Partitionstabellen</translation>
    </message>
    <message>
        <source>Microsoft basic data</source>
        <translation>Microsoft-Basisdaten</translation>
    </message>
    <message>
        <source>Linux filesystem data</source>
        <translation>Linux-Dateisystemdaten</translation>
    </message>
    <message>
        <source>GPT partition</source>
        <translation>GPT-Partition</translation>
    </message>
    <message>
        <source>%1: NTFS or exFAT, %2</source>
        <translation>%1: NTFS oder exFAT, %2</translation>
    </message>
    <message>
        <source>%1: NTFS or exFAT &quot;%2&quot;, %3</source>
        <translation>%1: NTFS oder exFAT &quot;%2&quot;, %3</translation>
    </message>
    <message>
        <source>%1: Linux swap, %2</source>
        <translation>%1: Linux-Auslagerung, %2</translation>
    </message>
    <message>
        <source>%1: Linux swap &quot;%2&quot;, %3</source>
        <translation>%1: Linux-Auslagerung &quot;%2&quot;, %3</translation>
    </message>
    <message>
        <source>%1: Microsoft basic data, %2</source>
        <translation>%1: Microsoft-Basisdaten, %2</translation>
    </message>
    <message>
        <source>%1: Microsoft basic data &quot;%2&quot;, %3</source>
        <translation>%1: Microsoft-Basisdaten &quot;%2&quot;, %3</translation>
    </message>
    <message>
        <source>%1: Linux filesystem data, %2</source>
        <translation>%1: Linux-Dateisystemdaten, %2</translation>
    </message>
    <message>
        <source>%1: Linux filesystem data &quot;%2&quot;, %3</source>
        <translation>%1: Linux-Dateisystemdaten &quot;%2&quot;, %3</translation>
    </message>
    <message>
        <source>%1: GPT partition, %2</source>
        <translation>%1: GPT-Partition, %2</translation>
    </message>
    <message>
        <source>%1: GPT partition &quot;%2&quot;, %3</source>
        <translation>%1: GPT-Partition &quot;%2&quot;, %3</translation>
    </message>
</context>
</TS>
