<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB" sourcelanguage="tr_TR">
<context>
    <name>CoreTexts</name>
    <message>
        <source>Resim dosyası ismi seçilmemiş</source>
        <translation>No picture file name was chosen</translation>
    </message>
    <message>
        <source>Resim dosyası bulunamadı!</source>
        <translation>The picture file was not found!</translation>
    </message>
    <message>
        <source>Resim dosyası yüklenemedi!</source>
        <translation>The picture file could not be loaded!</translation>
    </message>
    <message>
        <source>Resim dosyası dönüştürülemedi!</source>
        <translation>The picture file could not be converted!</translation>
    </message>
    <message>
        <source>Resim dosyası genişliği alınamadı</source>
        <translation>The picture file&apos;s width could not be read</translation>
    </message>
    <message>
        <source>Resim dosyası yüksekliği alınamadı</source>
        <translation>The picture file&apos;s height could not be read</translation>
    </message>
    <message>
        <source>Resim dosyası pixel bilgisi okunamadı</source>
        <translation>The picture file&apos;s pixel format could not be read</translation>
    </message>
    <message>
        <source>Resim dosyası pikselleri alınamadı :

</source>
        <translation>The picture file&apos;s pixels could not be read:

</translation>
    </message>
    <message>
        <source>Resim çok büyük: </source>
        <translation>The picture is too large: </translation>
    </message>
    <message>
        <source> piksel, yaklaşık </source>
        <translation> pixels, needing about </translation>
    </message>
    <message>
        <source> MB bellek gerekiyor; kullanılabilecek bellek </source>
        <translation> MB of memory; the memory available is </translation>
    </message>
    <message>
        <source> MB bellek gerekiyor; görüntüleyici en çok </source>
        <translation> MB of memory; the viewer opens pictures of at most </translation>
    </message>
    <message>
        <source> piksellik resim açabilir.</source>
        <translation> pixels.</translation>
    </message>
    <message>
        <source>

Bu haritanın bölgelerini halvora-count, resmi satır satır okuyarak az bellekle sayabilir.</source>
        <translation>

halvora-count can count this map&apos;s zones with little memory, reading the picture row by row.</translation>
    </message>
    <message>
        <source>Dosya çok büyük: </source>
        <translation>The file is too large: </translation>
    </message>
    <message>
        <source> MB; en çok </source>
        <translation> MB; at most </translation>
    </message>
    <message>
        <source> MB okunabilir.</source>
        <translation> MB can be read.</translation>
    </message>
    <message>
        <source>Dosya boş.</source>
        <translation>The file is empty.</translation>
    </message>
    <message>
        <source>Dosya okunamadı: </source>
        <translation>The file could not be read: </translation>
    </message>
    <message>
        <source>Dosya okunurken değişti (örneğin hâlâ kopyalanıyor); yeniden deneyin.</source>
        <translation>The file changed while it was read (it may still be being copied); try again.</translation>
    </message>
    <message>
        <source>Dosyanın içeriği bir resim değil.</source>
        <translation>The file&apos;s content is not a picture.</translation>
    </message>
    <message>
        <source>Dosyanın içeriği </source>
        <translation>The file&apos;s content is in </translation>
    </message>
    <message>
        <source> biçiminde, ama adı </source>
        <translation> format, but its name points to </translation>
    </message>
    <message>
        <source> biçimini gösteriyor.</source>
        <translation> format.</translation>
    </message>
    <message>
        <source>Dosya eksik: başlığında bildirilen piksel verisinin tamamı dosyada yok.</source>
        <translation>The file is incomplete: it does not hold all the pixel data its header announces.</translation>
    </message>
    <message>
        <source>Dosya bozuk ya da eksik; resim verisi okunamadı.</source>
        <translation>The file is damaged or incomplete; its picture data could not be read.</translation>
    </message>
    <message>
        <source>Bu biçim desteklenmiyor</source>
        <translation>This format is not supported</translation>
    </message>
    <message>
        <source>Resmi yüklemek için bellek yetmedi.</source>
        <translation>There was not enough memory to load the picture.</translation>
    </message>
    <message>
        <source>Resim çözücü (halvora-decode) bulunamadı.</source>
        <translation>The picture decoder (halvora-decode) was not found.</translation>
    </message>
    <message>
        <source>Resim çözücü başlatılamadı: </source>
        <translation>The picture decoder could not be started: </translation>
    </message>
    <message>
        <source>Resim çözücü çöktü (sinyal </source>
        <translation>The picture decoder crashed (signal </translation>
    </message>
    <message>
        <source>); dosya bozuk ya da zararlı olabilir.</source>
        <translation>); the file may be damaged or harmful.</translation>
    </message>
    <message>
        <source>Resim çözücünün ihtiyaç duyduğu bir sistem çağrısı engellendi. Bu, dosyanın değil programın bir hatasıdır.</source>
        <translation>A system call the picture decoder needs was blocked. This is a fault of the program, not of the file.</translation>
    </message>
    <message>
        <source>Resim çözücü işlemci süresi sınırını aştı ve durduruldu.</source>
        <translation>The picture decoder went over its processor time limit and was stopped.</translation>
    </message>
    <message>
        <source>Resim çözümü </source>
        <translation>Decoding the picture did not finish within </translation>
    </message>
    <message>
        <source> saniyede bitmedi; çözücü durduruldu.</source>
        <translation> seconds; the decoder was stopped.</translation>
    </message>
    <message>
        <source>Resim çözücüden geçersiz yanıt alındı.</source>
        <translation>The picture decoder gave an invalid answer.</translation>
    </message>
    <message>
        <source>Resim çözücü güvenli çalışma ortamını kuramadı (</source>
        <translation>The picture decoder could not set up its safe surroundings (</translation>
    </message>
    <message>
        <source>); dosya çözülmedi.</source>
        <translation>); the file was not decoded.</translation>
    </message>
    <message>
        <source>dosya tanıtıcıları</source>
        <translation>file descriptors</translation>
    </message>
    <message>
        <source>kaynak sınırları</source>
        <translation>resource limits</translation>
    </message>
    <message>
        <source>yetki kısıtlaması</source>
        <translation>dropping privileges</translation>
    </message>
    <message>
        <source>sistem çağrısı süzgeci</source>
        <translation>system call filter</translation>
    </message>
    <message>
        <source>Harita Düzenleme Hatası</source>
        <translation>Map Editing Error</translation>
    </message>
    <message>
        <source>Harita Erişim Hatası</source>
        <translation>Map Access Error</translation>
    </message>
    <message>
        <source>Harita İşleme Hatası</source>
        <translation>Map Processing Error</translation>
    </message>
    <message>
        <source>Harita Görüntüleme Hatası</source>
        <translation>Map Display Error</translation>
    </message>
    <message>
        <source>Harita koordinatlari doğru değil!</source>
        <translation>The map coordinates are not valid!</translation>
    </message>
    <message>
        <source>Harita boyutlandırma değerleri geçerli değil!</source>
        <translation>The map&apos;s size values are not valid!</translation>
    </message>
    <message>
        <source>Harita alan sayısı geçerli değil!</source>
        <translation>The map&apos;s zone count is not valid!</translation>
    </message>
    <message>
        <source>Harita bölge sayısı alınamadı!</source>
        <translation>The map&apos;s zone count could not be read!</translation>
    </message>
    <message>
        <source>Bir bölge doldurulamadığı için bölge sayımı durduruldu. Sayılan bölge sayısı: </source>
        <translation>Counting stopped because a zone could not be filled. Zones counted: </translation>
    </message>
    <message>
        <source>İşlenmiş harita resmi ölçeklendirilemedi!</source>
        <translation>The processed map picture could not be scaled!</translation>
    </message>
    <message>
        <source>Harita Dosyası Açma Hatası</source>
        <translation>Map File Open Error</translation>
    </message>
    <message>
        <source>Resim Yükleme Hatası</source>
        <translation>Picture Load Error</translation>
    </message>
    <message>
        <source>Bit Oluşturma Hatası</source>
        <translation>Bitmap Creation Error</translation>
    </message>
    <message>
        <source>Grafik Elemanı Erişim Hatası</source>
        <translation>Pixel Access Error</translation>
    </message>
    <message>
        <source>Grafik Elemanı Düzenleme Hatası</source>
        <translation>Pixel Editing Error</translation>
    </message>
    <message>
        <source>Bit Düzenleme Hatası</source>
        <translation>Bitmap Editing Error</translation>
    </message>
    <message>
        <source>Raster Düzenleme Hatası</source>
        <translation>Raster Editing Error</translation>
    </message>
    <message>
        <source>Bitler oluşturulmamış</source>
        <translation>The bitmap has not been created</translation>
    </message>
    <message>
        <source>Bitlerin boyutu seçilmemiş</source>
        <translation>The bitmap&apos;s size has not been set</translation>
    </message>
    <message>
        <source>Grafik elenmanı koordinat bilgisi hatalı!</source>
        <translation>The pixel&apos;s coordinates are wrong!</translation>
    </message>
    <message>
        <source>Grafik elemanı koordinat bilgisi hatalı!</source>
        <translation>The pixel&apos;s coordinates are not valid!</translation>
    </message>
    <message>
        <source>Döndürme açısı geçerli bir sayı değil!</source>
        <translation>The rotation angle is not a valid number!</translation>
    </message>
    <message>
        <source>Döndürme açısı çok büyük!</source>
        <translation>The rotation angle is too large!</translation>
    </message>
    <message>
        <source>Böyle bir dosya ya da klasör yok</source>
        <translation>No such file or folder</translation>
    </message>
    <message>
        <source>Erişim izni yok</source>
        <translation>Permission denied</translation>
    </message>
    <message>
        <source>Diskte yer kalmadı</source>
        <translation>No space left on the disk</translation>
    </message>
    <message>
        <source>Yeterli bellek yok</source>
        <translation>Not enough memory</translation>
    </message>
    <message>
        <source>Dosya çok büyük</source>
        <translation>File too large</translation>
    </message>
    <message>
        <source>Dosya adı çok uzun</source>
        <translation>File name too long</translation>
    </message>
</context>
<context>
    <name>CountStatusPanels</name>
    <message>
        <source>Sınır eşiği: %1</source>
        <translation>Border threshold: %1</translation>
    </message>
    <message>
        <source>otomatik</source>
        <translation>automatic</translation>
    </message>
    <message>
        <source>Sayım yanlış olabilir: %1</source>
        <translation>The count may be wrong: %1</translation>
    </message>
    <message>
        <source>%1 koyu piksel sınır sayılmadı</source>
        <translation>%1 dark pixels not taken as borders</translation>
    </message>
    <message>
        <source>%1 sınır çizgisi açıkta bitiyor</source>
        <translation>%1 border lines end in the open</translation>
    </message>
    <message>
        <source>%1 benek bölge sayıldı</source>
        <translation>%1 speck zones counted</translation>
    </message>
    <message>
        <source>bir bölge resmin %%1&apos;i</source>
        <translation>one zone covers %1% of the picture</translation>
    </message>
    <message>
        <source>Sınırları tam siyah olmayan ya da kesik çizgili haritalarda bölge sayısı yanlış olabilir; Görünüm &gt; Sınır eşiği... ile otomatik seçimi deneyin.</source>
        <translation>On maps whose borders are not pure black, or are broken lines, the zone count may be wrong; try the automatic choice in View &gt; Border threshold...</translation>
    </message>
</context>
<context>
    <name>ProcessedMapSave</name>
    <message>
        <source>Harita Kaydetme Hatası</source>
        <translation>Map Save Error</translation>
    </message>
    <message>
        <source>İşlenmiş harita kaydedilemedi: </source>
        <translation>The processed map could not be saved: </translation>
    </message>
    <message>
        <source>Açılan harita dosyasının üzerine yazılamaz: </source>
        <translation>The opened map file cannot be overwritten: </translation>
    </message>
    <message>
        <source>bellek yetersiz</source>
        <translation>not enough memory</translation>
    </message>
    <message>
        <source>haritada hücre yok</source>
        <translation>the map has no cells</translation>
    </message>
</context>
<context>
    <name>THalvora</name>
    <message>
        <source>Harita Hatası</source>
        <translation>Map Error</translation>
    </message>
    <message>
        <source>Dosya</source>
        <translation>File</translation>
    </message>
    <message>
        <source>Aç</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>Kapat</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>Hakkında</source>
        <translation>About</translation>
    </message>
    <message>
        <source>Lütfen bir resim dosyası seçiniz</source>
        <translation>Please choose a picture file</translation>
    </message>
    <message>
        <source>İptal</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Harita açma işlemini durdur (Esc)</source>
        <translation>Stop opening the map (Esc)</translation>
    </message>
    <message>
        <source>İşlenmiş haritayı kaydet...</source>
        <translation>Save processed map...</translation>
    </message>
    <message>
        <source>Son açılanlar</source>
        <translation>Recent files</translation>
    </message>
    <message>
        <source>Bölgeleri vektör olarak kaydet...</source>
        <translation>Save zones as vectors...</translation>
    </message>
    <message>
        <source>Görünüm</source>
        <translation>View</translation>
    </message>
    <message>
        <source>Tüm haritayı göster</source>
        <translation>Show whole map</translation>
    </message>
    <message>
        <source>Yakınlaştır</source>
        <translation>Zoom in</translation>
    </message>
    <message>
        <source>Uzaklaştır</source>
        <translation>Zoom out</translation>
    </message>
    <message>
        <source>Komşu bölgeleri farklı renklendir</source>
        <translation>Colour neighbouring zones differently</translation>
    </message>
    <message>
        <source>Sınır eşiği...</source>
        <translation>Border threshold...</translation>
    </message>
    <message>
        <source>Sınır boşluklarını kapat</source>
        <translation>Close gaps in borders</translation>
    </message>
    <message>
        <source>En geniş kapatılan boşluk: %1 piksel</source>
        <translation>Widest gap closed: %1 pixels</translation>
    </message>
    <message>
        <source>Sınır Boşlukları</source>
        <translation>Gaps in Borders</translation>
    </message>
    <message>
        <source>Çizgilerde en fazla kaç piksellik boşluk köprüyle kapatılsın:</source>
        <translation>Bridge gaps in the lines up to this many pixels wide:</translation>
    </message>
    <message>
        <source>İşlenmiş haritayı kaydet</source>
        <translation>Save processed map</translation>
    </message>
    <message>
        <source>Sınır Eşiği</source>
        <translation>Border Threshold</translation>
    </message>
    <message>
        <source>Kırmızı, yeşil ve mavisi bu değeri aşmayan pikseller sınır sayılsın
(0: yalnız tam siyah pikseller):</source>
        <translation>Take as border the pixels whose red, green and blue do not exceed this value
(0: pure black pixels only):</translation>
    </message>
    <message>
        <source>otomatik</source>
        <translation>automatic</translation>
    </message>
    <message>
        <source>
(otomatik: çevresinden koyu olan çizgiler sınır sayılsın):</source>
        <translation>
(automatic: lines darker than their surroundings are borders):</translation>
    </message>
    <message>
        <source>Sistem hazır. Dosya menüsünden harita dosyası açınız.</source>
        <translation>System ready. Open a map file from the File menu.</translation>
    </message>
    <message>
        <source>Harita resmi yükleniyor...</source>
        <translation>Loading the map picture...</translation>
    </message>
    <message>
        <source>Harita resmi yüklendi.</source>
        <translation>Map picture loaded.</translation>
    </message>
    <message>
        <source>Harita işleniyor...</source>
        <translation>Processing the map...</translation>
    </message>
    <message>
        <source>Harita görüntüleniyor...</source>
        <translation>Displaying the map...</translation>
    </message>
    <message>
        <source>Harita açma işlemi iptal edildi.</source>
        <translation>Opening the map was cancelled.</translation>
    </message>
    <message>
        <source>Harita görüntülendi. Haritada %1 alan var.</source>
        <translation>Map displayed. Zones on the map: %1.</translation>
    </message>
    <message>
        <source>Harita İşleme</source>
        <translation>Map Processing</translation>
    </message>
    <message>
        <source>Haritada %1 bölge var.</source>
        <translation>Zones on the map: %1.</translation>
    </message>
    <message>
        <source>Haritada hiçbir bölge saptanamadı!</source>
        <translation>No zone was found on the map!</translation>
    </message>
    <message>
        <source>Programı sonlandırmak istediğinizden emin misiniz?</source>
        <translation>Are you sure you want to quit the program?</translation>
    </message>
    <message>
        <source>Çıkış?</source>
        <translation>Quit?</translation>
    </message>
    <message>
        <source>Tasarım ve Programlama : Halvora geliştiricileri</source>
        <translation>Design and programming: the Halvora developers</translation>
    </message>
    <message>
        <source>Dosyadaki %1 kareden (sayfa, simge) yalnız ilki sayıldı.</source>
        <translation>Only the first of the file&apos;s %1 frames (pages, icons) was counted.</translation>
    </message>
</context>
<context>
    <name>ZoneHoverText</name>
    <message>
        <source>Sütun %1, satır %2</source>
        <translation>Column %1, row %2</translation>
    </message>
    <message>
        <source>: sınır</source>
        <translation>: border</translation>
    </message>
    <message>
        <source>: köprü</source>
        <translation>: bridge</translation>
    </message>
    <message>
        <source>: bölge %1, %2 hücre, renk %3, %4, %5</source>
        <translation>: zone %1, %2 cells, colour %3, %4, %5</translation>
    </message>
</context>
<context>
    <name>ZoneInspection</name>
    <message>
        <source>Bölge listesi</source>
        <translation>Zone list</translation>
    </message>
    <message>
        <source>Özgün resmi göster</source>
        <translation>Show original picture</translation>
    </message>
    <message>
        <source>Özgün resim karışımı</source>
        <translation>Original picture blend</translation>
    </message>
    <message>
        <source>Sonraki bölge</source>
        <translation>Next zone</translation>
    </message>
    <message>
        <source>Önceki bölge</source>
        <translation>Previous zone</translation>
    </message>
    <message>
        <source>Bölge seçimini kaldır</source>
        <translation>Clear zone selection</translation>
    </message>
</context>
<context>
    <name>ZoneListDock</name>
    <message>
        <source>Bölge listesi</source>
        <translation>Zone list</translation>
    </message>
    <message>
        <source>en az</source>
        <translation>at least</translation>
    </message>
    <message>
        <source> hücre</source>
        <translation> cells</translation>
    </message>
    <message>
        <source>kenara değenleri gizle</source>
        <translation>hide those touching the edge</translation>
    </message>
    <message>
        <source>Gösterilen: %1 / %2 bölge</source>
        <translation>Shown: %1 of %2 zones</translation>
    </message>
    <message>
        <source>Listeyi kaydet...</source>
        <translation>Save list...</translation>
    </message>
    <message>
        <source>Seçili satırları kopyala</source>
        <translation>Copy selected rows</translation>
    </message>
    <message>
        <source>Bölge listesini kaydet</source>
        <translation>Save zone list</translation>
    </message>
</context>
<context>
    <name>ZoneListModel</name>
    <message>
        <source>Bölge</source>
        <translation>Zone</translation>
    </message>
    <message>
        <source>Hücre</source>
        <translation>Cells</translation>
    </message>
    <message>
        <source>Renk</source>
        <translation>Colour</translation>
    </message>
    <message>
        <source>Sınır kutusu</source>
        <translation>Bounding box</translation>
    </message>
    <message>
        <source>Kenarda</source>
        <translation>At edge</translation>
    </message>
    <message>
        <source>evet</source>
        <translation>yes</translation>
    </message>
    <message>
        <source>Bölge Listesi Hatası</source>
        <translation>Zone List Error</translation>
    </message>
    <message>
        <source>Liste Kaydetme Hatası</source>
        <translation>List Save Error</translation>
    </message>
    <message>
        <source>Bölge listesi kaydedilemedi: </source>
        <translation>The zone list could not be saved: </translation>
    </message>
    <message>
        <source>Açılan harita dosyasının üzerine yazılamaz: </source>
        <translation>The opened map file cannot be overwritten: </translation>
    </message>
</context>
<context>
    <name>ZoneVectorSave</name>
    <message>
        <source>Harita Kaydetme Hatası</source>
        <translation>Map Save Error</translation>
    </message>
    <message>
        <source>Bölgeler vektör olarak kaydedilemedi: </source>
        <translation>The zones could not be saved as vectors: </translation>
    </message>
    <message>
        <source>Açılan harita dosyasının üzerine yazılamaz: </source>
        <translation>The opened map file cannot be overwritten: </translation>
    </message>
    <message>
        <source>dosya adı .geojson ya da .svg ile bitmeli</source>
        <translation>the file name must end in .geojson or .svg</translation>
    </message>
    <message>
        <source>haritanın bölgeleri sayılmamış</source>
        <translation>the map&apos;s zones have not been counted</translation>
    </message>
    <message>
        <source>Bölgeleri vektör olarak kaydet</source>
        <translation>Save zones as vectors</translation>
    </message>
</context>
</TS>
